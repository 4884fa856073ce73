// The fitted parameter file: the base file's text with the four fitted entries written anew.
#include "tools/fit/ParameterText.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "model/ParameterEntries.h"
#include "model/ParameterFile.h"
#include "model/ParameterText.h"

namespace fit {

namespace {

float roundedTo(float value, double step)
{
    return static_cast<float>(std::round(value / step) * step);
}

// A table's entry as the model writes it, its values in the file's units.
std::string tableText(const std::string& label, const std::vector<float>& ages,
                      const std::vector<float>& values)
{
    std::vector<couple> pairs;
    for (std::size_t k = 0; k < ages.size(); ++k) pairs.push_back(couple{ages[k], values[k]});
    return model::tableEntryText(label, pairs);
}

}  // namespace

LawValues roundedForFile(const LawValues& law)
{
    LawValues r = law;
    r.bendZoneCenter = roundedTo(law.bendZoneCenter, 1e-4);
    r.bendZoneShare = roundedTo(law.bendZoneShare, 1e-4);
    for (float& a : r.knots) a = roundedTo(a, 1e-2);
    for (float& a : r.angleDegrees) a = roundedTo(a, 1e-2);
    for (float& z : r.zoneLength) z = roundedTo(z, 1e-4);
    return r;
}

std::string fittedParameters(const std::string& base, const LawValues& law)
{
    std::istringstream in(base);
    model::Parameters parameters;
    const ParameterReadReport report = readParameters(in, parameters);
    if (report.failed())
        throw std::invalid_argument(describeParameterProblem("the base parameter file", report));
    long long start = -1;  // offset of the zone centre's label, the first fitted entry
    long long end = -1;    // of the torsion table's, the first entry after the fitted ones
    std::string labels[torsionAngleEntry];
    for (const ParameterEntryTrace& t : report.labels) {
        if (t.entry >= bendZoneCenterEntry && t.entry <= bendZoneLengthEntry) labels[t.entry] = t.label;
        if (t.entry == bendZoneCenterEntry) start = t.offset;
        if (t.entry == torsionAngleEntry) end = t.offset;
    }
    if (start < 0 || end < start)
        throw std::invalid_argument("the base parameter file: its entries cannot be located");

    std::ostringstream out;
    out << base.substr(0, static_cast<std::size_t>(start));
    out << model::numberEntryText(labels[bendZoneCenterEntry], law.bendZoneCenter);
    out << model::numberEntryText(labels[bendZoneShareEntry], law.bendZoneShare);
    out << tableText(labels[bendAngleEntry], law.knots, law.angleDegrees);
    out << tableText(labels[bendZoneLengthEntry], law.knots, law.zoneLength);
    out << base.substr(static_cast<std::size_t>(end));
    return out.str();
}

}  // namespace fit
