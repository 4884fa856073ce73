// The canopy's structure at each time in the terms light and crop models take: leaf area index, leaf area
// density by height, the inclination distribution, G-function, ellipsoidal chi and extinction coefficients,
// the leaf area the shrink took away, and Beer's law's interception beside the tracer's.
#ifndef PEMLO_GROW_CANOPY_SUMMARY_H
#define PEMLO_GROW_CANOPY_SUMMARY_H

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "light/CanopyStructure.h"
#include "tools/grow/ElementSink.h"
#include "tools/grow/Mesh.h"
#include "tools/grow/RunLight.h"

namespace plant {
struct Units;
}

namespace grow {

// Height layers of the leaf area density when no option names them.
constexpr int defaultCanopyLayers = 10;

// Beer's law for a turbid medium of the canopy's own G and leaf area index,
// under the sky and sun the tracer lit the time with (the sum over their
// directions of each weight times 1 - exp(-G / cos(zenith) LAI)), beside what
// the tracer found. Fractions of the light entering the plot from above.
struct BeerAgainstTracer {
    double facesK = 0.0;        // Beer's law with the faces' own G in each direction
    double ellipsoidalK = 0.0;  // with the fitted ellipsoid's G
    bool traced = false;        // whether the two below were traced; else Beer's law stands alone
    double tracedCanopy = 0.0;  // the tracer: every face, stems too
    double tracedLeaves = 0.0;  // the tracer: the leaves' faces alone
    // The clumping index that would bring Beer's law with the faces' K to the
    // traced leaves: ln(1 - tracedLeaves) / ln(1 - facesK); below 1 where the
    // leaves shade each other (or the stems shade them) more than a turbid
    // medium's would. 0 where Beer's law intercepts nothing.
    double clumping() const;
};

// One time's canopy, from the leaf faces every mesh output writes.
struct CanopyTime {
    bool known = false;       // false: no leaf area at this time, and nothing below is set
    double groundArea = 0.0;  // of the plot the plants stand on; 0 where the stand's spacing is not known
    double leafArea = 0.0;    // one-sided, as placed
    // The same leaves at the length and width the host grew them, before the shrink.
    double grownLeafArea = 0.0;
    double leafAreaIndex = 0.0;                    // leafArea / groundArea; 0 without a ground area
    std::vector<light::AreaDensityLayer> layers;   // lowest first; empty without a ground area
    std::vector<light::InclinationClass> classes;  // 10 degrees wide, from the horizontal
    double meanTilt = 0.0;                         // degrees
    light::EllipsoidalFit fit{};
    std::vector<light::ExtinctionRow> extinction;  // at canopyZenithAngles()
    std::optional<BeerAgainstTracer> beer;         // with a light or a sky to set it under, and a ground area

    double shrunkArea() const { return grownLeafArea - leafArea; }
};

// The zenith angles of the summary's G and K: 0 to 80 degrees by 10.
const std::vector<double>& canopyZenithAngles();

// Works out each time's canopy as the run streams, from its leaves' faces as
// placed. `spacing` is the stand's, 0 where it is not known; `light`, if any,
// the run's, to set Beer's law beside. The leaf area as grown is
// GrownLeafArea's: this leaves it 0. Throws light::LightError for fewer than 1 layer.
class CanopyCollector : public ElementSink {
public:
    CanopyCollector(int plants, double spacing, int layers = defaultCanopyLayers,
                    const RunLight* light = nullptr);
    void beginTime(double time, int timeIndex) override;
    void axis(const AxisRow& axis) override;
    void element(const ElementRow& element) override;
    void endAxis(const AxisRow& axis) override;
    // Works the time out; `time()` holds it from then until the next beginTime.
    void endTime(double time) override;

    const CanopyTime& time() const { return current; }
    // Every time's canopy, kept as each time ends, in the order grown.
    const std::vector<std::pair<double, CanopyTime>>& times() const { return kept; }

    // Beer's law under `sky` (its sky and sun) at every time from now on,
    // where no run's light is given, and so with nothing traced beside it.
    void beerUnder(const light::LightSettings& sky) { beerSky = sky; }

private:
    struct Placed : MeshPieces {
        light::CanopyAccumulator faces;
        std::vector<float> positions;  // one element's, as the light library reads them
        void piece(const ElementRow&, const MeshVertex* vertices, int, const std::uint32_t* triangles,
                   int triangleCount, const TriangleShape* shapes) override;
    };

    void workOut();

    int plants;
    double spacing;
    int layers;
    const RunLight* light;
    std::optional<light::LightSettings> beerSky;
    AxisMesher placedMesher{VertexSharing::perElement, TriangleShapes::none};
    Placed placed;
    double timeNow = 0.0;
    CanopyTime current;
    std::vector<std::pair<double, CanopyTime>> kept;
};

// The leaves' one-sided area at each time as the host grew them, before the
// shrink: each element at its host length and diameter, in the directions it
// was placed in, one after the other from the axis's first base (the shrink of
// a length moves every element after it, that of a width narrows the element alone).
class GrownLeafArea : public ElementSink {
public:
    void beginTime(double time, int timeIndex) override;
    void axis(const AxisRow& axis) override;
    void element(const ElementRow& element) override;
    void endAxis(const AxisRow& axis) override;

    // One area a time, in the order grown.
    const std::vector<double>& times() const { return areas; }

private:
    struct Pieces : MeshPieces {
        double area = 0.0;
        std::vector<float> positions;
        void piece(const ElementRow&, const MeshVertex* vertices, int vertexCount,
                   const std::uint32_t* triangles, int triangleCount, const TriangleShape* shapes) override;
    };

    AxisMesher mesher{VertexSharing::perElement, TriangleShapes::none};
    Felkan::Vector3 base;  // where the next element as grown starts
    Pieces pieces;
    std::vector<double> areas;
};

// Every time's canopy, as placed and as grown. Its two parts do not depend on
// each other, so a caller may feed each on a thread of its own (parts())
// instead of this; times() reads them once they have had the run.
class CanopyTimes : public SinkParts {
public:
    CanopyTimes(int plants, double spacing, int layers = defaultCanopyLayers, const RunLight* light = nullptr)
        : placed(plants, spacing, layers, light)
    {
        setParts({&placed, &grown});
    }

    void beerUnder(const light::LightSettings& sky) { placed.beerUnder(sky); }

    // Each time with its canopy, in the order grown.
    std::vector<std::pair<double, CanopyTime>> times() const;

private:
    CanopyCollector placed;
    GrownLeafArea grown;
};

// The time's canopy lines, indented under its heading. Areas, lengths and
// densities in square metres, metres and per metre where `units` names a
// length unit, else in the plant's own.
void writeCanopy(std::ostream& out, const CanopyTime& canopy, const plant::Units& units);
// The same as JSON; null where the time has no leaf area. Beer's law beside
// the tracer apart, to go with the time's light: null without it.
nlohmann::json canopyJson(const CanopyTime& canopy, const plant::Units& units);
nlohmann::json beerLawJson(const CanopyTime& canopy);

// One object a time: its `time`, canopyJson's keys and `beer_law`.
std::string canopyTimesJson(const CanopyTimes& times, const plant::Units& units);

}  // namespace grow

#endif
