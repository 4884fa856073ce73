// The plug-in's bending law drawn as the host draws a grown leaf: the forward model of the fit.
#ifndef PEMLO_FIT_LAW_MODEL_H
#define PEMLO_FIT_LAW_MODEL_H

#include <memory>
#include <string>
#include <vector>

#include "tools/fit/Midrib.h"

class PemloPlugin;

namespace fit {

// The fitted entries of a parameter file: two coefficients and the bendAngle and
// bendZoneLength tables at shared age knots.
struct LawValues {
    float bendZoneCenter = 0.5f;
    float bendZoneShare = 0.5f;
    std::vector<float> knots;         // ages, increasing
    std::vector<float> angleDegrees;  // bendAngle at each knot, as the file writes it
    std::vector<float> zoneLength;    // bendZoneLength at each knot, fraction of the leaf length
};

// How the turns of the elements add up along a leaf.
enum class Drawing {
    host,  // each element turned toward the downward vertical, as the host's bending axis has it
    plain  // each element turned the same way, the angles simply summed
};

const char* drawingName(Drawing drawing);

// A private plug-in object whose bending law is evaluated by the plug-in's own
// compiled code. Not shared between threads: the law's tables are set in place.
class LawModel {
public:
    // `baseParameters` is the text of a parameter file; its entries stand for those not fitted.
    explicit LawModel(const std::string& baseParameters);
    ~LawModel();
    LawModel(const LawModel&) = delete;
    LawModel& operator=(const LawModel&) = delete;

    // Puts `law` into the plug-in's fields, angles converted as the file reader converts them.
    void set(const LawValues& law);
    // Uses the fields exactly as the plug-in read them from this parameter text.
    void setFromParameters(const std::string& parameters);

    // The bending angle of each of the `elements` elements of a grown leaf of
    // length `length` and age `age`, element i starting at i lengths from the base.
    void bendingAngles(int elements, double length, float age, std::vector<float>& angles);

    PemloPlugin& plugin() { return *plugin_; }

private:
    std::unique_ptr<PemloPlugin> plugin_;
};

// The elements' bends with their cosines and sines, computed once for drawing
// one law's leaf from many insertion angles.
struct ElementTurns {
    std::vector<float> bends;
    std::vector<double> cosines;
    std::vector<double> sines;

    // The law gives few distinct bends: each is turned into a cosine and sine once.
    void set(const std::vector<float>& angles);
};

// The midrib of a leaf whose first element leaves the base at `insertion`
// radians above the horizontal (+x), drawn in the x-y plane with y up.
// `points` gets elements + 1 points from the base to the tip.
void drawMidrib(const ElementTurns& turns, double length, double insertion, Drawing drawing,
                Polyline& points);
void drawMidrib(const std::vector<float>& angles, double length, double insertion, Drawing drawing,
                Polyline& points);

// True when, drawn from `insertion`, some element's direction lies past the
// vertical (toward -x) when it is turned, so that the host's drawing is not the
// plain one turned by `insertion`.
bool passesVertical(const std::vector<float>& angles, double insertion);

}  // namespace fit

#endif
