// Warnings that the grown leaves do not follow the parameter file's bend tables.
#include "tools/grow/BendTableWarnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/BendLaw.h"
#include "model/HostMidrib.h"
#include "model/Parameters.h"
#include "tools/grow/PlantPlan.h"

namespace grow {

namespace {

// Checks the grown leaves against the plug-in's bend tables and words the differences as
// sentences. bendTableWarnings finds the span of ages the knots cover, then for each time counts
// the leaves outside it and compares each leaf's realised bend with the table's. Angles stay in
// radians until the helpers put them into text.
constexpr double degreesPerRadian = 57.29577951308232;

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// Radians as degrees to 0.1.
std::string degrees(double radians)
{
    // Adding 0.0 turns a negative zero into plain zero: -0.0005 radians rounds to -0 tenths of a
    // degree and would otherwise print as "-0".
    return number(std::round(radians * degreesPerRadian * 10.0) / 10.0 + 0.0);
}

}  // namespace

std::vector<std::string> bendTableWarnings(const RunContext& context, const std::vector<TimeSummary>& times)
{
    std::vector<std::string> warnings;
    const model::Parameters* plugin = context.plugin;
    if (plugin == nullptr || plugin->bendAngle.points.empty() || plugin->bendZoneLength.points.empty())
        return warnings;
    // The ages the two tables' knots cover together.
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (const Pemloparameter* table : {&plugin->bendAngle, &plugin->bendZoneLength}) {
        for (const couple& c : table->points) {
            low = std::min(low, static_cast<double>(c.x));
            high = std::max(high, static_cast<double>(c.x));
        }
    }
    // Tables of one knot each hold for every age.
    const bool ranged = low < high;
    for (const TimeSummary& s : times) {
        if (s.leaves.empty()) continue;
        // Only grown leaves count: one still elongating is younger than any
        // measured leaf, as expected. A grown leaf past the last knot keeps the
        // tables' end values, as a mature leaf does, unless it lies further past
        // it than the knots span: then the knots are likely on another clock.
        std::size_t grown = 0, outside = 0;
        for (const LeafLine& leaf : s.leaves) {
            const bool elongating =
                context.stand != nullptr && leaf.axis >= 0 &&
                static_cast<std::size_t>(leaf.axis) < context.stand->plan.size() &&
                leaf.elements < context.stand->plan[static_cast<std::size_t>(leaf.axis)].elementCount;
            if (elongating) continue;
            ++grown;
            outside += (leaf.age < low || leaf.age > high + (high - low)) ? 1 : 0;
        }
        if (ranged && 2 * outside > grown) {
            warnings.push_back(
                "at time " + number(s.time) + ", " + std::to_string(outside) + " of " +
                std::to_string(grown) + " grown leaves (" + number(100.0 * outside / grown) +
                " %) have ages outside the bend tables' knots, " + number(low) + " to " + number(high) +
                " (younger than the first, or older than the last by more than the knots span): they all "
                "take "
                "the tables' end values. Are the file's ages on this host's clock? (pemlo-fit --age-scale, "
                "--age-offset)");
        }
        for (const LeafLine& leaf : s.leaves) {
            if (leaf.elements < 1) continue;
            const double table = plugin->bendAngle.getValue(leaf.age);
            model::BendLawAtAge law;
            law.zoneCenter = plugin->bendZoneCenter;
            law.zoneShare = plugin->bendZoneShare;
            law.zoneLength = plugin->bendZoneLength.getValue(leaf.age);
            law.angle = static_cast<float>(table);
            std::vector<float> angles;
            model::leafBends(law, leaf.elements, static_cast<double>(leaf.elements), angles);
            // Two elements' angle: of the leaf's most turned element, and no less than two
            // even shares of the table's bend (a leaf of one element cannot bend at all).
            // and no less than the rounding of the drawn frames (a straight leaf measures a few 1e-7).
            const double tolerance = std::max(
                2.0 * std::max(model::largestElementTurn(angles), std::fabs(table) / leaf.elements), 1e-4);
            if (std::fabs(leaf.turn.bending - table) > tolerance && std::isfinite(table)) {
                warnings.push_back(
                    "at time " + number(s.time) + ", " + describeAxis(context.stand->plan, leaf.axis) +
                    " (age " + number(leaf.age) + ") bends " + degrees(leaf.turn.bending) +
                    " degrees against the table's " + degrees(table) + ", more than two elements' angle (" +
                    degrees(tolerance) +
                    "): the host's drawing stops the leaf at the vertical, or the zone lies past its tip");
            }
        }
    }
    return warnings;
}

}  // namespace grow
