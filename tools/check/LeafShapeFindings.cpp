// Warnings about the leaf a file draws.
#include "tools/check/LeafShapeFindings.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "model/BendLaw.h"
#include "model/HostMidrib.h"
#include "model/ParameterEntries.h"
#include "model/Parameters.h"
#include "support/NumberText.h"
#include "tools/check/CheckedFile.h"

namespace check {

using support::floatText;

namespace {

// Converts the turns, which come back in radians, for comparison with `foldElementDegrees` and for
// the message.
constexpr double degreesPerRadian = 57.29577951308232;

// `entry` indexes `file.entries` unchecked, so it must be a real entry number. A label that was
// not read is left out of the finding.
Finding warning(const CheckedFile& file, int entry, const std::string& message)
{
    Finding f;
    f.level = FindingLevel::warning;
    f.entry = entry;
    if (file.entries[entry].labelRead) f.label = file.entries[entry].label;
    f.message = message;
    return f;
}

// The largest age magnitude of a table's knots, 0 for an empty table.
double ageReach(const Pemloparameter& table)
{
    double reach = 0.0;
    // Magnitudes let ages from -60 to 0 reach as far as 0 to 60. With `reach` as the first
    // argument, `std::max` passes over a NaN age.
    for (const couple& c : table.points) reach = std::max(reach, std::fabs(static_cast<double>(c.x)));
    return reach;
}

// The table must have a knot, since `front` and `back` need one. The two ages are those of the
// first and last knots in table order.
std::string rangeText(const Pemloparameter& table)
{
    return floatText(table.points.front().x) + " to " + floatText(table.points.back().x);
}

}  // namespace

std::vector<Finding> leafShapeFindings(const CheckedFile& file, int elements)
{
    std::vector<Finding> found;
    // Below one element the share `leastZone` would have no meaning, and 0 would divide by zero.
    if (!file.readable() || !file.plugin || elements < 1) return found;
    const model::Parameters& p = *file.plugin;
    // An empty torsion table may pass: its reach of 0 skips the clock comparison, so `rangeText`
    // is not asked for it.
    if (p.bendAngle.points.empty() || p.bendZoneLength.points.empty()) return found;

    // The bend tables count together by the longer one, so a gap between those two alone gives no
    // warning. Bend ages to 12 against torsion ages to 60 warn (60 >= 5 * 12), to 59 they do not.
    // A reach of 0 is excluded because any other reach is at least 5 times 0.
    const double bendReach = std::max(ageReach(p.bendAngle), ageReach(p.bendZoneLength));
    const double torsionReach = ageReach(p.torsionAngle);
    if (bendReach > 0.0 && torsionReach > 0.0 &&
        std::max(bendReach, torsionReach) >= 5.0 * std::min(bendReach, torsionReach)) {
        found.push_back(
            warning(file, torsionAngleEntry,
                    "the bend tables' knots run over ages " + rangeText(p.bendAngle) + " (" +
                        file.entryTitle(bendAngleEntry) + ") and " + rangeText(p.bendZoneLength) + " (" +
                        file.entryTitle(bendZoneLengthEntry) + "), the torsion table's over " +
                        rangeText(p.torsionAngle) +
                        ": a factor of 5 or more apart, as if on different clocks. Every table takes "
                        "the axis age on the host's clock"));
    }

    // With 30 elements the limit is 3 / 30 = 0.1: a knot of 0.08 is reported, one of exactly 0.1
    // is not. Each short knot gets its own warning.
    const float leastZone = static_cast<float>(leastZoneElements) / static_cast<float>(elements);
    for (const couple& c : p.bendZoneLength.points) {
        if (c.y < leastZone) {
            found.push_back(warning(file, bendZoneLengthEntry,
                                    "at age " + floatText(c.x) + " the bending zone is " + floatText(c.y) +
                                        " of the leaf, less than " + std::to_string(leastZoneElements) +
                                        " of its " + std::to_string(elements) + " elements (" +
                                        floatText(leastZone) +
                                        "): one or two elements take the zone's whole bend"));
        }
    }

    // Between knots an element's turn is a ratio of two straight lines in the
    // age, so the largest turns are at the knots of either table.
    std::set<float> ages;
    // The set merges an age found in both tables, so it is judged once, and the warnings come in
    // ascending age.
    for (const couple& c : p.bendAngle.points) ages.insert(c.x);
    for (const couple& c : p.bendZoneLength.points) ages.insert(c.x);
    std::vector<float> angles;
    // Each table is read at every knot: getValue's values, found by halving.
    const model::TableLookUp zoneLength(p.bendZoneLength);
    const model::TableLookUp bendAngle(p.bendAngle);
    for (float age : ages) {
        const model::BendLawAtAge law{p.bendZoneCenter, p.bendZoneShare, zoneLength.value(age),
                                      bendAngle.value(age)};
        model::leafBends(law, elements, static_cast<double>(elements), angles);
        const double largest = model::largestElementTurn(angles) * degreesPerRadian;
        if (largest > foldElementDegrees) {
            char degrees[32];
            // The unrounded turn was compared, so 30.04 degrees is reported though it prints as
            // 30.0.
            std::snprintf(degrees, sizeof degrees, "%.1f", largest);
            found.push_back(
                warning(file, bendAngleEntry,
                        "at age " + floatText(age) + " a leaf of " + std::to_string(elements) +
                            " elements turns one element by " + degrees + " degrees (more than " +
                            floatText(static_cast<float>(foldElementDegrees)) +
                            "): the bending rate folds the leaf there instead of drawing an arc"));
        }
    }
    return found;
}

}  // namespace check
