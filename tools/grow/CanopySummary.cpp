// Working out and writing each time's canopy structure.
#include "tools/grow/CanopySummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "plant/Units.h"
#include "support/NumberText.h"
#include "tools/grow/RunLight.h"
#include "tools/grow/StandMesh.h"

namespace grow {

namespace {

using Json = nlohmann::json;

// The light's directions with their weights, the sun first, as the tracer shot them.
std::vector<light::SkyDirection> tracedDirections(const light::LightSettings& settings)
{
    // Keeps the order lightDirections gives. The weights are not dropped here: each SkyDirection
    // goes whole into Beer's law, which needs them.
    std::vector<light::SkyDirection> directions;
    for (const light::WeightedDirection& d : light::lightDirections(settings.illumination()))
        directions.push_back(d.direction);
    return directions;
}

// Works out both of Beer's fractions over the same directions and leaf area index, so they differ
// only by their G: the faces' own, or that of an ellipsoid with the fitted chi. It reads c.fit and
// c.leafAreaIndex, which workOut must have set before. The result has traced false until addTraced
// fills it.
BeerAgainstTracer beerLaw(const light::CanopyAccumulator& faces, const CanopyTime& c,
                          const light::LightSettings& settings)
{
    const std::vector<light::SkyDirection> directions = tracedDirections(settings);
    const std::vector<double> zeniths = light::zenithAngles(directions);
    BeerAgainstTracer b{};
    b.facesK = light::beerInterceptedFraction(directions, faces.gFunction(zeniths), c.leafAreaIndex);
    b.ellipsoidalK =
        light::beerInterceptedFraction(directions, light::ellipsoidalG(c.fit.chi, zeniths), c.leafAreaIndex);
    return b;
}

// Sets the tracer's findings beside a finished Beer's law. The canopy's fraction is taken as the
// tracer gives it, while the leaves' is the sum over leaf ranks, so light that stems intercept
// stays out of tracedLeaves and thus out of clumping().
void addTraced(BeerAgainstTracer& b, const TimeLight& lit)
{
    b.traced = true;
    b.tracedCanopy = lit.light.result.canopy.intercepted;
    b.tracedLeaves = 0.0;
    for (const light::OrganLight& rank : lit.light.organs.leafRanks) b.tracedLeaves += rank.intercepted;
}

}  // namespace

double BeerAgainstTracer::clumping() const
{
    // The negated comparisons turn NaN away as well. facesK at 0 would divide by ln 1 = 0, facesK
    // at 1 would take the logarithm of 0, and so would tracedLeaves at 1.
    if (!traced || !(facesK > 0.0) || !(facesK < 1.0) || !(tracedLeaves < 1.0)) return 0.0;
    // With facesK 0.8 and tracedLeaves 0.7 this is ln 0.3 / ln 0.2 = -1.204 / -1.609, about 0.75.
    // log1p keeps the digits that 1 - x would lose for very small fractions.
    return std::log1p(-tracedLeaves) / std::log1p(-facesK);
}

const std::vector<double>& canopyZenithAngles()
{
    // Worked out at the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<double> angles = light::gapZenithAngles();
    return angles;
}

CanopyCollector::CanopyCollector(int plants_, double spacing_, int layers_, const RunLight* light_)
    : plants(plants_), spacing(spacing_), layers(layers_), light(light_)
{
    // Refused at construction, before any time is collected, so workOut can pass the count on
    // without checking it again.
    if (layers < 1) throw light::LightError("the leaf area density needs at least 1 height layer");
}

void CanopyCollector::beginTime(double time, int)
{
    // endTime gets the time too, but workOut takes no argument and looks the traced light up by
    // this one.
    timeNow = time;
    // Without this the leaves of the time before would be counted again in this one.
    placed.faces.clear();
    // workOut adds to leafArea and returns early for a time without leaves, so it relies on
    // starting from a blank record: otherwise such a time would show the last one's canopy as
    // known.
    current = CanopyTime{};
}

void CanopyCollector::axis(const AxisRow& a)
{
    // Stems and tillers are passed over here, in element and in endAxis alike, so the mesher sees
    // whole leaves only and the leaf area index holds no stem area.
    if (a.kind == AxisKind::leaf) placedMesher.axis();
}

void CanopyCollector::element(const ElementRow& e)
{
    if (e.kind == AxisKind::leaf) placedMesher.element(e);
}

void CanopyCollector::endAxis(const AxisRow& a)
{
    // Here the mesher is given the receiver of its pieces: the leaf's faces arrive in
    // Placed::piece, which adds them to the time's accumulator.
    if (a.kind == AxisKind::leaf) placedMesher.endAxis(a, placed);
}

void GrownLeafArea::beginTime(double, int)
{
    // Each time gets an entry even when no leaf follows, which keeps this list in step with the
    // collector's for CanopyTimes::times() to pair by index.
    areas.push_back(0.0);
    pieces.area = 0.0;
}

void GrownLeafArea::axis(const AxisRow& a)
{
    if (a.kind == AxisKind::leaf) mesher.axis();
}

void GrownLeafArea::element(const ElementRow& e)
{
    if (e.kind != AxisKind::leaf) return;
    // Works on a copy, since the row is const and shared with other sinks. Only sizes and
    // positions change; the directions stay as placed.
    ElementRow g = e;
    // The first element of each leaf starts the chain anew from its placed base; later ones start
    // at the tip left by the one before.
    if (e.element == 0) base = e.position;
    g.length = e.hostLength;
    g.diameter = e.hostDiameter;
    g.position = base;
    // Elements of host lengths 2 and 3 that the shrink placed at 1 and 2 along a straight axis end
    // here at 2 and 5 from the base, not at 1 and 3.
    g.tip = base + e.main * static_cast<float>(e.hostLength);
    base = g.tip;
    mesher.element(g);
}

void GrownLeafArea::endAxis(const AxisRow& a)
{
    if (a.kind != AxisKind::leaf) return;
    mesher.endAxis(a, pieces);
    // Overwrites rather than adds, because pieces.area already runs over all leaves of the time:
    // leaves of 3 and 4 store 3, then 7, where adding would give 10.
    areas.back() = pieces.area;
}

std::vector<std::pair<double, CanopyTime>> CanopyTimes::times() const
{
    // A copy, so the collector's own records keep a grown area of 0 and this can be called again
    // with the same result.
    std::vector<std::pair<double, CanopyTime>> both = placed.times();
    // The two lists are matched by position, not by time value; the second bound keeps the index
    // inside the grown list if that one is shorter.
    for (std::size_t i = 0; i < both.size() && i < grown.times().size(); ++i) {
        if (both[i].second.known) both[i].second.grownLeafArea = grown.times()[i];
    }
    return both;
}

namespace {

// One element's faces as the light library reads them (as it reads the PLY's); `positions` is room for them.
light::Mesh pieceMesh(const MeshVertex* vertices, int vertexCount, const std::uint32_t* triangles,
                      int triangleCount, std::vector<float>& positions)
{
    // Empties the buffer but keeps its capacity, so one buffer serves piece after piece.
    positions.clear();
    for (int v = 0; v < vertexCount; ++v)
        positions.insert(positions.end(), vertices[v].position, vertices[v].position + 3);
    light::Mesh mesh;
    // The mesh only points into positions and triangles and owns neither. The pointer is taken
    // after the inserts, which may move the buffer, and holds until the next call with the same
    // buffer.
    mesh.positions = positions.data();
    mesh.vertexCount = static_cast<std::size_t>(vertexCount);
    mesh.triangles = triangles;
    mesh.faceCount = static_cast<std::size_t>(triangleCount);
    return mesh;
}

}  // namespace

void CanopyCollector::Placed::piece(const ElementRow&, const MeshVertex* vertices, int vertexCount,
                                    const std::uint32_t* triangles, int triangleCount, const TriangleShape*)
{
    faces.addMesh(pieceMesh(vertices, vertexCount, triangles, triangleCount, positions));
}

void GrownLeafArea::Pieces::piece(const ElementRow&, const MeshVertex* vertices, int vertexCount,
                                  const std::uint32_t* triangles, int triangleCount, const TriangleShape*)
{
    area += light::canopyArea(pieceMesh(vertices, vertexCount, triangles, triangleCount, positions));
}

void CanopyCollector::endTime(double time)
{
    // The time must be worked out before its copy goes into kept; current stays filled for time()
    // to read.
    workOut();
    kept.emplace_back(time, current);
}

void CanopyCollector::workOut()
{
    const light::CanopyAccumulator& faces = placed.faces;
    CanopyTime& c = current;
    c.leafArea += faces.area();
    // Written so that NaN leaves too. The record then keeps known false, which the writers turn
    // into no text and a JSON null.
    if (!(c.leafArea > 0.0)) return;
    c.known = true;
    c.classes = faces.inclinationDistribution(10.0);
    c.meanTilt = faces.meanTiltAngle();
    c.fit = faces.fitEllipsoidal();
    // Needs the chi fitted just above, to set the ellipsoid's G and K beside the faces' at the
    // same angles.
    c.extinction = faces.extinctionTable(c.fit.chi, canopyZenithAngles());
    // With the spacing unknown, groundArea and leafAreaIndex stay 0 and layers and beer stay
    // empty; the writers take groundArea 0 as the sign to leave the ground figures out.
    if (spacing > 0.0) {
        // The ground under the lowest leaf where one reaches below z = 0, as the tracer's plot.
        const double lowest = std::min(0.0, faces.lowest());
        const double highest = faces.highest();
        const light::Plot plot = standPlot(plants, spacing, lowest);
        c.groundArea = plot.area();
        c.leafAreaIndex = faces.leafAreaIndex(plot);
        // Leaves lying flat on the ground have no height to share out: no layers.
        if (highest > plot.ground) c.layers = faces.leafAreaDensity(plot, layers);
        // A run's light takes precedence over a sky given through beerUnder. Both need the leaf
        // area index set above.
        if (light != nullptr) {
            c.beer = beerLaw(faces, c, light->settings);
            addTraced(*c.beer, light->at(timeNow));
        } else if (beerSky) {
            c.beer = beerLaw(faces, c, *beerSky);
        }
    }
}

void writeCanopy(std::ostream& out, const CanopyTime& c, const plant::Units& units)
{
    if (!c.known) return;
    const auto fraction = [](double v) { return support::formattedNumbers("%.4f", v); };
    const std::string length = units.lengthNamed() ? " m" : " length units";
    out << "  canopy, areas in " << units.areaLabel() << ": leaf area "
        << support::formattedNumbers("%.6g", units.toSquareMetres(c.leafArea));
    if (c.groundArea > 0.0) {
        out << " on ground " << support::formattedNumbers("%.6g", units.toSquareMetres(c.groundArea))
            << ": leaf area index " << support::formattedNumbers("%.4g", c.leafAreaIndex);
    }
    out << "; as grown " << support::formattedNumbers("%.6g", units.toSquareMetres(c.grownLeafArea))
        << ", of which the shrink took "
        << support::formattedNumbers("%.6g", units.toSquareMetres(c.shrunkArea())) << " ("
        << support::formattedNumbers("%.3g",
                                     c.grownLeafArea > 0.0 ? 100.0 * c.shrunkArea() / c.grownLeafArea : 0.0)
        << " %)\n";

    // A class label takes ten characters, a space, six digits' room, a dash and two more, as wide
    // as the " %9.4f" values below it; changing one width breaks the columns.
    out << "  leaf inclination from the horizontal, classes    ";
    for (const light::InclinationClass& k : c.classes)
        out << support::formattedNumbers(" %6.0f", k.low) << "-"
            << support::formattedNumbers("%-2.0f", k.high);
    out << "\n    probability (share of leaf area per class)   ";
    for (const light::InclinationClass& k : c.classes)
        out << support::formattedNumbers(" %9.4f", k.probability);
    out << "\n    density (per degree, integrates to 1)        ";
    for (const light::InclinationClass& k : c.classes)
        out << support::formattedNumbers(" %9.5f", k.densityPerDegree);
    out << "\n  mean tilt " << support::formattedNumbers("%.1f", c.meanTilt)
        << " deg (57.3 spherical); ellipsoidal chi " << support::formattedNumbers("%.3g", c.fit.chi)
        << " (1 spherical, below 1 upright, above 1 flat), its G off the faces' by "
        << support::formattedNumbers("%.3g", c.fit.rmsResidual) << " rms\n";

    out << "  zenith angle, deg                              ";
    for (const light::ExtinctionRow& r : c.extinction) out << support::formattedNumbers(" %9.0f", r.zenith);
    out << "\n    G, from the faces                            ";
    for (const light::ExtinctionRow& r : c.extinction) out << support::formattedNumbers(" %9.4f", r.g);
    out << "\n    K = G / cos, from the faces                  ";
    for (const light::ExtinctionRow& r : c.extinction)
        out << support::formattedNumbers(" %9.4f", r.extinction);
    out << "\n    G, of the fitted ellipsoid                   ";
    for (const light::ExtinctionRow& r : c.extinction)
        out << support::formattedNumbers(" %9.4f", r.ellipsoidalG);
    out << "\n    K, of the fitted ellipsoid                   ";
    for (const light::ExtinctionRow& r : c.extinction)
        out << support::formattedNumbers(" %9.4f", r.ellipsoidalExtinction);
    out << "\n";

    if (!c.layers.empty()) {
        const light::AreaDensityLayer& first = c.layers.front();
        // The thickness printed for all layers is the first one's.
        out << "  leaf area density (leaf area per volume, " << units.perLengthLabel() << ") by height, "
            << c.layers.size() << " layers of "
            << support::formattedNumbers("%.4g", units.toMetres(first.top - first.bottom)) << length
            << " from " << support::formattedNumbers("%.4g", units.toMetres(first.bottom)) << length
            << ", lowest first:";
        for (const light::AreaDensityLayer& l : c.layers)
            out << support::formattedNumbers(" %.4g", units.toPerMetre(l.density));
        out << "\n";
    }
    if (c.beer) {
        const BeerAgainstTracer& b = *c.beer;
        out << "  intercepted, of the light entering the plot: Beer's law with this canopy's K and LAI "
            << fraction(b.facesK) << " (with the ellipsoid's K " << fraction(b.ellipsoidalK) << ")";
        if (b.traced) {
            out << "; ray-traced " << fraction(b.tracedCanopy) << " (leaves " << fraction(b.tracedLeaves)
                << "); the leaves' apparent clumping index "
                << support::formattedNumbers("%.3f", b.clumping());
        }
        out << "\n";
    }
}

Json canopyJson(const CanopyTime& c, const plant::Units& units)
{
    if (!c.known) return nullptr;
    // For figures that mean nothing without a plot: null tells a reader the ground is unknown,
    // where 0 would look like a measured value.
    const auto orNull = [&](double v) { return c.groundArea > 0.0 ? Json(v) : Json(nullptr); };
    Json j;
    j["area_unit"] = units.areaLabel();
    j["length_unit"] = units.lengthNamed() ? "m" : "length unit";
    j["density_unit"] = units.perLengthLabel();
    j["leaf_area"] = units.toSquareMetres(c.leafArea);
    j["leaf_area_as_grown"] = units.toSquareMetres(c.grownLeafArea);
    j["leaf_area_shrunk"] = units.toSquareMetres(c.shrunkArea());
    j["ground_area"] = orNull(units.toSquareMetres(c.groundArea));
    j["leaf_area_index"] = orNull(c.leafAreaIndex);
    // Made an array explicitly, so that a canopy without layers gives [] and not null.
    Json layers = Json::array();
    for (const light::AreaDensityLayer& l : c.layers) {
        layers.push_back({{"bottom", units.toMetres(l.bottom)},
                          {"top", units.toMetres(l.top)},
                          {"density", units.toPerMetre(l.density)}});
    }
    j["leaf_area_density"] = layers;
    Json classes = Json::array();
    for (const light::InclinationClass& k : c.classes) {
        classes.push_back({{"from_deg", k.low},
                           {"to_deg", k.high},
                           {"probability", k.probability},
                           {"density_per_deg", k.densityPerDegree}});
    }
    j["inclination_classes"] = classes;
    j["mean_tilt_deg"] = c.meanTilt;
    j["chi"] = c.fit.chi;
    j["chi_rms_residual"] = c.fit.rmsResidual;
    Json rows = Json::array();
    for (const light::ExtinctionRow& r : c.extinction) {
        rows.push_back({{"zenith_deg", r.zenith},
                        {"g", r.g},
                        {"k", r.extinction},
                        {"g_ellipsoid", r.ellipsoidalG},
                        {"k_ellipsoid", r.ellipsoidalExtinction}});
    }
    j["extinction"] = rows;
    return j;
}

Json beerLawJson(const CanopyTime& c)
{
    if (!c.beer) return nullptr;
    const BeerAgainstTracer& b = *c.beer;
    // Keeps an untraced time's zeros from passing for results: they become null, the clumping
    // index included.
    const auto traced = [&](double v) { return b.traced ? Json(v) : Json(nullptr); };
    return {{"leaf_area_index", c.leafAreaIndex},      {"beer_faces_k", b.facesK},
            {"beer_ellipsoid_k", b.ellipsoidalK},      {"traced", traced(b.tracedCanopy)},
            {"traced_leaves", traced(b.tracedLeaves)}, {"clumping_index", traced(b.clumping())}};
}

std::string canopyTimesJson(const CanopyTimes& times, const plant::Units& units)
{
    Json list = Json::array();
    for (const auto& [time, canopy] : times.times()) {
        Json t = {{"time", time}};
        const Json c = canopyJson(canopy, units);
        // update accepts objects only, and canopyJson gives null for a time without leaf area;
        // such a time keeps just its time and a null beer_law.
        if (c.is_object()) t.update(c);
        t["beer_law"] = beerLawJson(canopy);
        list.push_back(t);
    }
    // Compact, on one line. Bytes that are not valid UTF-8, as a unit's name might hold, are
    // replaced instead of making dump throw.
    return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace grow
