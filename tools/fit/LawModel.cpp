// The plug-in's bending law drawn as the host draws a grown leaf: the forward model of the fit.
#include "tools/fit/LawModel.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "model/ParameterFile.h"
#include "tools/fit/Angles.h"

namespace fit {

namespace {

// The parameters as the plug-in reads them, with the model's reader.
model::Parameters pluginFrom(const std::string& parameters)
{
    std::istringstream in(parameters);
    model::Parameters read;
    const ParameterReadReport report = readParameters(in, read);
    // Runs inside the constructor's initializer list, so a failed read throws before any LawModel
    // exists.
    if (report.failed())
        throw std::invalid_argument(describeParameterProblem("the base parameter file", report));
    return read;
}

// Overwrites the table's points in place, dropping those beyond the new knot count; `values` needs
// at least as many entries as `ages`.
void fillTable(Pemloparameter& table, const std::vector<float>& ages, const std::vector<float>& values,
               bool degrees)
{
    table.points.resize(ages.size());
    for (std::size_t k = 0; k < ages.size(); ++k) {
        // The product is formed in double and rounded to float once: 90 degrees is stored as about
        // 1.5708.
        const float y =
            degrees ? static_cast<float>(static_cast<double>(values[k]) * radiansPerDegree) : values[k];
        table.points[k] = {ages[k], y};
    }
}

}  // namespace

LawModel::LawModel(const std::string& baseParameters) : plugin_(pluginFrom(baseParameters)) {}

LawModel::~LawModel() = default;

// Replaces just these four entries; everything else stays as the base parameters gave it, and
// later evaluations use this law until the next call.
void LawModel::set(const LawValues& law)
{
    plugin_.bendZoneCenter = law.bendZoneCenter;
    plugin_.bendZoneShare = law.bendZoneShare;
    fillTable(plugin_.bendAngle, law.knots, law.angleDegrees, true);
    fillTable(plugin_.bendZoneLength, law.knots, law.zoneLength, false);
}

model::BendLawAtAge LawModel::lawAt(float age)
{
    model::BendLawAtAge law;
    law.zoneCenter = plugin_.bendZoneCenter;
    law.zoneShare = plugin_.bendZoneShare;
    // Both look-ups depend on age alone, so one result serves all elements of a leaf.
    law.zoneLength = plugin_.bendZoneLength.getValue(age);
    law.angle = plugin_.bendAngle.getValue(age);
    return law;
}

void LawModel::bendingAngles(int elements, double length, float age, std::vector<float>& angles)
{
    model::leafBends(lawAt(age), elements, length, angles);
}

void LawModel::bendingAnglesByPlugin(int elements, double length, float age, std::vector<float>& angles)
{
    const double elementLength = length / elements;
    const float l = static_cast<float>(elementLength);
    // Rebuilt from the element length, not cast from `length`, as the division and product may
    // round differently.
    const float axisLength = static_cast<float>(static_cast<double>(elements) * elementLength);
    const int category = static_cast<int>(plugin_.leafMinCategory);
    angles.resize(static_cast<std::size_t>(elements));
    for (int i = 0; i < elements; ++i) {
        // Position of the element's base, computed from the index so rounding does not accumulate:
        // 4 elements over length 20 give 0, 5, 10 and 15, not the tip.
        const float s = static_cast<float>(static_cast<double>(i) * elementLength);
        angles[static_cast<std::size_t>(i)] = plugin_.computeBending(category, s, l, axisLength, age);
    }
}

}  // namespace fit
