// The plug-in's bending law drawn as the host draws a grown leaf: the forward model of the fit.
#ifndef PEMLO_FIT_LAW_MODEL_H
#define PEMLO_FIT_LAW_MODEL_H

#include <memory>
#include <string>
#include <vector>

#include "model/BendLaw.h"
#include "model/HostMidrib.h"
#include "model/Parameters.h"
#include "tools/fit/Midrib.h"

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

using model::Drawing;
using model::drawingName;
using model::drawMidrib;
using model::ElementTurns;
using model::passesVertical;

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

    // The bending angle of each of the `elements` elements of a grown leaf of
    // length `length` and age `age`, element i starting at i lengths from the base:
    // the tables read once, the law per element by the fast kernel.
    void bendingAngles(int elements, double length, float age, std::vector<float>& angles);
    // The same by the plug-in's computeBending called for each element, as the
    // host calls it: the reference the fast kernel is held to, and what the fit ran before it.
    void bendingAnglesByPlugin(int elements, double length, float age, std::vector<float>& angles);
    // The law's inputs at `age`, the tables read by the plug-in's own look-up.
    model::BendLawAtAge lawAt(float age);

    model::Parameters& plugin() { return plugin_; }

private:
    model::Parameters plugin_;
};

}  // namespace fit

#endif
