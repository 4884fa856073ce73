// Collecting and writing the summary of a run.
#include "tools/grow/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "model/Parameters.h"
#include "support/NumberText.h"
#include "tools/grow/BendTableWarnings.h"
#include "tools/grow/FrameTurn.h"
#include "tools/grow/LightSummary.h"
#include "tools/grow/RunLight.h"
#include "tools/grow/Writers.h"

namespace grow {

namespace {

using Json = nlohmann::json;

// A table's value at `age` in degrees; false when there is no plug-in or the table is empty.
// The look-up is the plug-in's own, at the single-precision age it reads.
bool tableDegrees(const model::Parameters* plugin, const Pemloparameter model::Parameters::*table, double age,
                  double& degrees)
{
    // The null test must come first, since the member pointer is applied through `plugin`. On
    // false, `degrees` keeps whatever the caller put there, so callers have to check the result
    // before using it.
    if (plugin == nullptr || (plugin->*table).points.empty()) return false;
    // Only the look-up is single precision; the value is widened to double before the conversion,
    // so a table value of 0.5 rad comes out as about 28.6.
    degrees = static_cast<double>((plugin->*table).getValue(static_cast<float>(age))) * degreesPerRadian;
    return true;
}

// The texts are seven characters wide, like the number format, so that the table columns in
// writeSummary stay aligned whichever case applies.
std::string tableText(const model::Parameters* plugin, const Pemloparameter model::Parameters::*table,
                      double age)
{
    // Tested here as well because tableDegrees returns false both for no plug-in and for an empty
    // table, and the reader is to see which it was.
    if (plugin == nullptr) return "      -";
    double degrees = 0.0;
    if (!tableDegrees(plugin, table, age, degrees)) return "  empty";
    return support::formattedNumbers("%7.1f", degrees);
}

// Gives the kind's name as a JSON key without spaces, so that scripts can use it as one word.
std::string kindKey(int k)
{
    std::string name = axisKindName(kindAt(k));
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// The insertion angle is the one answer converted from radians to degrees; the others pass through
// with a factor of 1. The text and the JSON both scale through here, which keeps their figures the
// same.
double answerScale(int q)
{
    return q == insertionAngleQuery ? degreesPerRadian : 1.0;
}

// An end lying exactly at z = 0 counts as above the ground.
bool belowGround(const ElementRow& e)
{
    return e.position.z < 0.0f || e.tip.z < 0.0f;
}

// Both ends are part of the range, so 3 and 3 give "3 to 3"; `lo` above `hi` is the way an empty
// range is stored.
std::string rangeText(std::int64_t lo, std::int64_t hi)
{
    if (lo > hi) return "none";
    return std::to_string(lo) + " to " + std::to_string(hi);
}

}  // namespace

LeafTurn leafTurn(const Felkan::Vector3& startMain, const Felkan::Vector3& startNormal,
                  const Felkan::Vector3& lastMain, const Felkan::Vector3& lastNormal, double elementTorsion)
{
    LeafTurn turn;
    turn.elementTorsion = elementTorsion;
    const FrameTurn whole = recoverTurn(startMain, startNormal, lastMain, lastNormal);
    turn.bending = whole.bending;
    // The frames tell the twist up to whole turns; the elements tell how many.
    const double fullTurn = 2.0 * 3.14159265358979323846;
    // Adds the number of full turns that brings the frames' twist nearest to the elements' sum, so
    // the two end up at most half a turn apart. With 0.5 rad from the frames and 13.0 from the
    // elements, 12.5 / 6.283 = 1.99 rounds to 2, and the twist becomes 0.5 + 12.566 = 13.066.
    turn.torsion = whole.torsion + fullTurn * std::round((elementTorsion - whole.torsion) / fullTurn);
    return turn;
}

LeafTurn leafTurn(const Snapshot& snapshot, const AxisRecord& leaf)
{
    // A leaf's elements lie one after another in the snapshot, starting at `firstElement`.
    double elementTorsion = 0.0;
    for (int i = 0; i < leaf.elements; ++i)
        elementTorsion += snapshot.elements[leaf.firstElement + i].torsion;
    const ElementRecord& first = snapshot.elements[leaf.firstElement];
    // The leaf must have at least one element; with none, this index would fall before the leaf's
    // own range.
    const ElementRecord& last = snapshot.elements[leaf.firstElement + leaf.elements - 1];
    // The start is the frame the host gave, not the first element's own, so that the turn made
    // within the first element is counted too.
    return leafTurn(first.hostMain, first.hostNormal, last.main, last.normal, elementTorsion);
}

SummaryCollector::SummaryCollector(const Stand& stand)
    : counts(stand.sites.size() == 1), canopy(static_cast<int>(stand.sites.size()), stand.spacing)
{
    // The members are built by now, so their addresses can be handed to the base class.
    gatherParts();
}

SummaryCollector::SummaryCollector(const RunContext& context)
    : counts(context.stand->sites.size() == 1),
      canopy(static_cast<int>(context.stand->sites.size()), context.stand->spacing, context.canopyLayers,
             context.light)
{
    gatherParts();
}

void SummaryCollector::gatherParts()
{
    // The list holds the address of `counts`, a member of this object, so it is good only as long
    // as the collector stays where it is.
    std::vector<ElementSink*> all{&counts};
    all.insert(all.end(), canopy.parts().begin(), canopy.parts().end());
    setParts(all);
}

std::vector<TimeSummary> SummaryCollector::times() const
{
    // Works on a copy, so the collected summaries stay as they are.
    std::vector<TimeSummary> all = counts.summaries;
    const std::vector<std::pair<double, CanopyTime>> canopies = canopy.times();
    // Canopies are matched to summaries by position, not by comparing times, so both parts must
    // have been given the same sequence of times. A summary without a partner keeps its default
    // canopy.
    for (std::size_t i = 0; i < all.size() && i < canopies.size(); ++i) all[i].canopy = canopies[i].second;
    return all;
}

double meanLeafInclination(const TimeSummary& s)
{
    // With an area of 2 at 0.5 rad and 1 at 0.8 rad, the sum is 1.8 and the mean 1.8 / 3 = 0.6
    // rad, about 34.4 degrees. The test avoids dividing zero by zero.
    return s.leafArea > 0.0 ? s.inclinationSum / s.leafArea * degreesPerRadian : 0.0;
}

void SummaryCollector::Counts::beginTime(double time, int)
{
    // The other callbacks write to the last summary, so this call has to come before any axis,
    // element or piece of that time.
    summaries.emplace_back();
    summaries.back().time = time;
}

void SummaryCollector::Counts::piece(const ElementRow&, const MeshVertex*, int, const std::uint32_t*,
                                     int triangleCount, const TriangleShape* shapes)
{
    // Reached through `leafMesher`, which endAxis hands this object; since the mesher is fed
    // leaves only, stems and tillers add no area here.
    TimeSummary& s = summaries.back();
    for (int t = 0; t < triangleCount; ++t) {
        const TriangleShape& shape = shapes[t];
        s.leafArea += shape.area;
        s.inclinationSum += shape.area * shape.inclination;
        // An inclination of 0.6 rad is 34.4 degrees, which gives 3: the class from 30 to 40.
        const int k = static_cast<int>(shape.inclination * degreesPerRadian / 10.0);
        // A vertical face, at 90 degrees, would give class 9, one past the end, so it is put in
        // the last class. Because of the clamp each triangle lands in some class, and the classes
        // add up to `leafArea` but for rounding.
        s.inclinationArea[std::min(std::max(k, 0), inclinationClasses - 1)] += shape.area;
    }
}

void SummaryCollector::Counts::axis(const AxisRow& a)
{
    // Starts the mesher on a new leaf; its elements and endAxis must follow before the next leaf
    // begins.
    if (a.kind == AxisKind::leaf) leafMesher.axis();
    TimeSummary& s = summaries.back();
    const int k = kindIndex(a.kind);
    s.axes[k] += 1;
    // Taken from the axis row, not counted as the elements arrive.
    s.elements[k] += a.elements;
    for (int q = 0; q < axisQueryCount; ++q) {
        // An unanswered query is passed over, so that its placeholder value cannot widen the
        // range.
        if (!a.answered[q]) continue;
        QueryAnswers& answers = s.answers[k][q];
        // The first answer sets both bounds, which is why `any` is raised only after them. Raised
        // earlier, a first answer of -0.2 would be compared with the initial 0 and leave `hi` at
        // 0.
        answers.lo = answers.any ? std::min(answers.lo, a.answers[q]) : a.answers[q];
        answers.hi = answers.any ? std::max(answers.hi, a.answers[q]) : a.answers[q];
        answers.any = true;
    }
    // Sum and flag build up over one axis and must start afresh for the next; the frames are
    // simply overwritten by its elements.
    elementTorsion = 0.0;
    axisBelowGround = false;
}

void SummaryCollector::Counts::element(const ElementRow& e)
{
    if (e.kind == AxisKind::leaf) leafMesher.element(e);
    // The first element carries the frame the host gave the axis, from which leafTurn measures.
    if (e.element == 0) {
        startMain = e.hostMain;
        startNormal = e.hostNormal;
    }
    // Overwritten at each element, so that at endAxis they hold the frame of the last one.
    lastMain = e.main;
    lastNormal = e.normal;
    elementTorsion += e.torsion;
    // Elements of every kind are counted here; the flag is turned into a leaf count in endAxis.
    if (belowGround(e)) {
        summaries.back().elementsBelowGround += 1;
        axisBelowGround = true;
    }
}

void SummaryCollector::Counts::endAxis(const AxisRow& a)
{
    if (a.kind != AxisKind::leaf) return;
    // Makes the mesher deliver the leaf's faces to piece(), which adds them to the same last
    // summary.
    leafMesher.endAxis(a, *this);
    TimeSummary& s = summaries.back();
    if (axisBelowGround) s.leavesBelowGround += 1;
    // Placed after the below-ground count, so that a stand still gets that total although it keeps
    // no leaf lines.
    if (!onePlant) return;
    // The frames and twist sum gathered while streaming stand in for the snapshot that the other
    // leafTurn overload reads.
    s.leaves.push_back({a.plant, a.axis, a.age, a.elements,
                        leafTurn(startMain, startNormal, lastMain, lastNormal, elementTorsion),
                        axisBelowGround});
}

std::vector<std::string> categoryWarnings(const RunContext& context)
{
    // Needs only the plan and the plug-in's ranges, nothing from the grown run; without a plug-in
    // the list stays empty.
    std::vector<std::string> warnings;
    const model::Parameters* plugin = context.plugin;
    if (plugin != nullptr) {
        std::string categories;
        const int kinds[] = {mainStemCode, tillerCode, leafCode};
        for (int k : kinds) {
            // Keeps each category once, in the order of the plan: 101, 102, 101 is listed as
            // 101/102.
            std::vector<int> seen;
            for (const AxisPlan& a : context.stand->plan) {
                if (kindIndex(a.kind) == k && std::find(seen.begin(), seen.end(), a.category) == seen.end()) {
                    seen.push_back(a.category);
                }
            }
            // A kind with no axes is left out of the text, name and separator included.
            if (seen.empty()) continue;
            categories += std::string(categories.empty() ? "" : ", ") + axisKindName(kindAt(k)) + " ";
            for (std::size_t i = 0; i < seen.size(); ++i)
                categories += (i ? "/" : "") + std::to_string(seen[i]);
        }
        // Looks at axes of every kind, with both ends included. An empty range, `lo` above `hi`,
        // matches nothing and so leads to the warning.
        auto inRange = [&](std::int64_t lo, std::int64_t hi) {
            return std::any_of(context.stand->plan.begin(), context.stand->plan.end(),
                               [&](const AxisPlan& a) { return a.category >= lo && a.category <= hi; });
        };
        // A stem or tiller category in the leaf range is enough to keep this warning away; the
        // last check below reports that case instead, so the two never appear together.
        if (!inRange(plugin->leafMinCategory, plugin->leafMaxCategory)) {
            warnings.push_back(
                "no axis of the plant falls in the parameter file's leaf range (" +
                rangeText(plugin->leafMinCategory, plugin->leafMaxCategory) +
                "): the plug-in bends, twists and shrinks nothing; the plant's categories are " + categories);
        }
        // A plant without tillers needs no tiller range.
        const bool hasTillers =
            std::any_of(context.stand->plan.begin(), context.stand->plan.end(),
                        [](const AxisPlan& a) { return kindIndex(a.kind) == tillerCode; });
        if (hasTillers && !inRange(plugin->tillerMinCategory, plugin->tillerMaxCategory)) {
            warnings.push_back("no axis of the plant falls in the parameter file's tiller range (" +
                               rangeText(plugin->tillerMinCategory, plugin->tillerMaxCategory) +
                               "): the plug-in answers no tiller query; the plant's categories are " +
                               categories);
        }
        // Stem or tiller categories in the leaf range: those axes are bent, twisted and shrunk as leaves.
        std::string taken;
        for (int k : {mainStemCode, tillerCode}) {
            // Started anew for each kind, so a category shared by stem and tillers is named once
            // for each.
            std::vector<int> seen;
            for (const AxisPlan& a : context.stand->plan) {
                if (kindIndex(a.kind) != k || a.category < plugin->leafMinCategory ||
                    a.category > plugin->leafMaxCategory ||
                    std::find(seen.begin(), seen.end(), a.category) != seen.end())
                    continue;
                seen.push_back(a.category);
                // The stem takes a singular possessive and the tillers a plural one; further
                // entries are joined with "and".
                taken += std::string(taken.empty() ? "" : " and ") + "the " + axisKindName(kindAt(k)) +
                         (k == mainStemCode ? "'s" : "s'") + " category " + std::to_string(a.category);
            }
        }
        if (!taken.empty()) {
            warnings.push_back("the parameter file's leaf range (" +
                               rangeText(plugin->leafMinCategory, plugin->leafMaxCategory) + ") takes in " +
                               taken +
                               ": the plug-in bends, twists and shrinks those axes as if they were leaves");
        }
    }
    return warnings;
}

std::vector<std::string> groundWarnings(const std::vector<TimeSummary>& times)
{
    std::vector<std::string> warnings;
    for (const TimeSummary& s : times) {
        // Goes by leaves alone: a time at which only stem or tiller elements lie below the ground
        // gives no warning.
        if (s.leavesBelowGround == 0) continue;
        warnings.push_back("at time " + timeLabel(s.time) + ", " + std::to_string(s.leavesBelowGround) +
                           (s.leavesBelowGround == 1 ? " leaf reaches" : " leaves reach") +
                           " below the ground (z < 0)");
    }
    return warnings;
}

std::vector<std::string> runWarnings(const RunContext& context, const std::vector<TimeSummary>& times)
{
    // The order of the three groups is the order in which callers and the JSON's "warnings" list
    // them.
    std::vector<std::string> warnings = categoryWarnings(context);
    for (const std::string& w : groundWarnings(times)) warnings.push_back(w);
    for (const std::string& w : bendTableWarnings(context, times)) warnings.push_back(w);
    return warnings;
}

void writeSummary(std::ostream& out, const RunContext& context, const std::vector<TimeSummary>& times)
{
    const model::Parameters* plugin = context.plugin;
    const plant::Units& units = context.stand->units;
    // One named unit is enough for the line, but the size in metres is added only when the length
    // is the named one.
    if (units.lengthNamed() || units.timeNamed()) {
        out << "units: length " << units.lengthLabel()
            << (units.lengthNamed() ? support::formattedNumbers(" (%.6g m)", units.metresPerLength()) : "")
            << ", time " << units.timeLabel() << "\n";
    }
    if (context.light != nullptr) writeLightOptions(out, context.light->settings);
    for (const TimeSummary& s : times) {
        out << "time " << timeLabel(s.time) << ":";
        for (int k = 0; k < axisKindCount; ++k) {
            out << (k ? "," : "") << ' ' << axisKindName(kindAt(k)) << ' ' << s.axes[k]
                << (s.axes[k] == 1 ? " axis " : " axes ") << s.elements[k]
                << (s.elements[k] == 1 ? " element" : " elements");
        }
        out << "\n";
        // Without leaf area the shares below would divide by zero, so the whole line is left out.
        if (s.leafArea > 0.0) {
            const double plants = static_cast<double>(context.stand->sites.size());
            out << "  leaf area per plant " << support::formattedNumbers("%.6g", s.leafArea / plants)
                << "; leaf inclination, area % per 10 deg class from the horizontal:";
            for (int k = 0; k < inclinationClasses; ++k)
                out << support::formattedNumbers(" %.0f", 100.0 * s.inclinationArea[k] / s.leafArea);
            out << ", mean " << support::formattedNumbers("%.1f", meanLeafInclination(s)) << " deg\n";
        }
        writeCanopy(out, s.canopy, context.stand->units);
        // The leaf count can be 0 here, when only stem or tiller elements reach below.
        if (s.elementsBelowGround > 0) {
            out << "  below the ground (z < 0): " << s.elementsBelowGround << " elements, "
                << s.leavesBelowGround << " leaves\n";
        }

        // What the subscribers answered to the host's axis parameter queries, per
        // kind: a query by its number, what it asks where that is more than its
        // number (the leaves' two are fixed answers, whose names only restate them).
        for (int k = 0; k < axisKindCount; ++k) {
            // Put off until the first answered query, so that a kind without answers gets no
            // heading.
            bool heading = false;
            for (int q = 0; q < axisQueryCount; ++q) {
                const QueryAnswers& a = s.answers[k][q];
                if (!a.any) continue;
                if (!heading)
                    out << "  host parameters answered for " << axisKindName(kindAt(k)) << " axes:\n";
                heading = true;
                // The answers and the query list share the index `q`, so both must keep the same
                // order.
                const AxisQueries::Query& query = AxisQueries::all[q];
                const bool fixed = query.id == AxisQueries::leafMillion || query.id == AxisQueries::leafZero;
                const bool angle = q == insertionAngleQuery;
                // The bounds are compared as stored, before scaling; equal ones print as a single
                // value, others as "low to high".
                out << "    parameter " << query.id << (fixed ? "" : std::string(" (") + query.name + ")")
                    << ": " << support::formattedNumbers("%.7g", a.lo * answerScale(q))
                    << (a.lo == a.hi ? "" : support::formattedNumbers(" to %.7g", a.hi * answerScale(q)))
                    << (angle ? " deg" : "") << (fixed ? ", the plug-in's fixed answer" : "") << "\n";
            }
        }

        bool heading = false;
        for (const LeafLine& leaf : s.leaves) {
            if (!heading) {
                out << "  leaf                   age  elements   bend deg  table   twist deg  table\n";
                heading = true;
            }
            // A line that does not fit is cut at the buffer's end, its newline included, so
            // widening the columns or lengthening the names has to respect this size. The
            // temporary strings behind the c_str() calls live until the call is over.
            char line[200];
            std::snprintf(line, sizeof line, "  %-20s %5.1f %9d   %8.1f %s   %9.1f %s%s\n",
                          describeAxis(context.stand->plan, leaf.axis).c_str(), double(leaf.age),
                          leaf.elements, leaf.turn.bending * degreesPerRadian,
                          tableText(plugin, &model::Parameters::bendAngle, leaf.age).c_str(),
                          leaf.turn.torsion * degreesPerRadian,
                          tableText(plugin, &model::Parameters::torsionAngle, leaf.age).c_str(),
                          leaf.belowGround ? "  below ground" : "");
            out << line;
        }
        if (context.light != nullptr) writeTimeLight(out, context, context.light->at(s.time));
    }
    // Said once, after all the times. When both tables are empty, the bend table is the one named.
    if (plugin != nullptr && (plugin->bendAngle.points.empty() || plugin->torsionAngle.points.empty())) {
        out << "the parameter file's " << (plugin->bendAngle.points.empty() ? "bend_angle" : "torsion_angle")
            << " table is empty: run 'pemlo-check " << context.parameterFile << "' to see why\n";
    }
}

std::string summaryJson(const RunContext& context, const std::vector<TimeSummary>& times)
{
    const model::Parameters* plugin = context.plugin;
    Json j;
    // A null here tells a script that the run had no plug-in.
    j["parameter_file"] = plugin == nullptr ? Json(nullptr) : Json(context.parameterFile);
    j["plants"] = context.stand->sites.size();
    // The plant file's units; null where it names none.
    const plant::Units& units = context.stand->units;
    j["units"] = {
        {"length", units.lengthNamed() ? Json(units.length) : Json(nullptr)},
        {"metres_per_length_unit", units.lengthNamed() ? Json(units.metresPerLength()) : Json(nullptr)},
        {"time", units.timeNamed() ? Json(units.time) : Json(nullptr)}};
    // Created as an array because a default Json is null, and an empty list would then be written
    // as null instead of [].
    Json queries = Json::array();
    for (int q = 0; q < axisQueryCount; ++q)
        queries.push_back({{"id", AxisQueries::all[q].id},
                           {"name", AxisQueries::all[q].name},
                           {"asks", AxisQueries::all[q].asks}});
    j["queries"] = queries;
    // Without a plug-in the two range keys are missing altogether; a null range means that the
    // plug-in's range is empty.
    if (plugin != nullptr) {
        auto range = [](std::int64_t lo, std::int64_t hi) {
            // Two numbers in braces become a JSON array of two, the low end first.
            return lo > hi ? Json(nullptr) : Json({lo, hi});
        };
        j["leaf_range"] = range(plugin->leafMinCategory, plugin->leafMaxCategory);
        j["tiller_range"] = range(plugin->tillerMinCategory, plugin->tillerMaxCategory);
    }
    j["warnings"] = runWarnings(context, times);
    if (context.light != nullptr) j["light"] = lightOptionsJson(context.light->settings);
    Json list = Json::array();
    for (const TimeSummary& s : times) {
        Json t;
        t["time"] = s.time;
        for (int k = 0; k < axisKindCount; ++k) {
            // `t["axes"]` becomes an object at the first key written to it, so it needs no setting
            // up.
            t["axes"][kindKey(k)] = s.axes[k];
            t["elements"][kindKey(k)] = s.elements[k];
            Json answers = Json::array();
            for (int q = 0; q < axisQueryCount; ++q) {
                const QueryAnswers& a = s.answers[k][q];
                if (!a.any) continue;
                answers.push_back({{"query", AxisQueries::all[q].id},
                                   {"name", AxisQueries::all[q].name},
                                   {"unit", q == insertionAngleQuery ? "deg" : ""},
                                   {"min", a.lo * answerScale(q)},
                                   {"max", a.hi * answerScale(q)}});
            }
            t["answers"][kindKey(k)] = answers;
        }
        const double plants = static_cast<double>(context.stand->sites.size());
        t["leaf_area"] = s.leafArea;
        t["leaf_area_per_plant"] = s.leafArea / plants;
        Json classes = Json::array();
        for (int k = 0; k < inclinationClasses; ++k) {
            // The share is a fraction from 0 to 1, where the text summary prints per cent. Class 3
            // runs from 30 to 40 degrees; the last one also holds faces at exactly 90.
            classes.push_back({{"from_deg", 10 * k},
                               {"to_deg", 10 * (k + 1)},
                               {"area", s.inclinationArea[k]},
                               {"share", s.leafArea > 0.0 ? s.inclinationArea[k] / s.leafArea : 0.0}});
        }
        t["leaf_inclination"] = {{"classes", classes}, {"mean_deg", meanLeafInclination(s)}};
        t["canopy"] = canopyJson(s.canopy, context.stand->units);
        t["elements_below_ground"] = s.elementsBelowGround;
        t["leaves_below_ground"] = s.leavesBelowGround;
        Json leaves = Json::array();
        for (const LeafLine& leaf : s.leaves) {
            Json l = {{"plant", leaf.plant},
                      {"axis", leaf.axis},
                      {"name", describeAxis(context.stand->plan, leaf.axis)},
                      {"age", leaf.age},
                      {"elements", leaf.elements},
                      {"bend_deg", leaf.turn.bending * degreesPerRadian},
                      {"twist_deg", leaf.turn.torsion * degreesPerRadian},
                      {"below_ground", leaf.belowGround}};
            // Shared by the two look-ups below: each condition runs before its branch reads the
            // value, and a failed look-up writes null, so the first result cannot slip into the
            // second.
            double degrees = 0.0;
            l["table_bend_deg"] = tableDegrees(plugin, &model::Parameters::bendAngle, leaf.age, degrees)
                                      ? Json(degrees)
                                      : Json(nullptr);
            l["table_twist_deg"] = tableDegrees(plugin, &model::Parameters::torsionAngle, leaf.age, degrees)
                                       ? Json(degrees)
                                       : Json(nullptr);
            leaves.push_back(l);
        }
        t["leaves"] = leaves;
        // The light figures are assigned first because that assignment replaces the whole "light"
        // object; "beer_law" set before it would be lost.
        if (context.light != nullptr) {
            t["light"] = timeLightJson(context, context.light->at(s.time));
            t["light"]["beer_law"] = beerLawJson(s.canopy);
        }
        list.push_back(t);
    }
    j["times"] = list;
    // Text is kept as UTF-8, not escaped to ASCII. Bytes that are not valid UTF-8, as a file name
    // may hold, are written as the replacement character; the default handler would throw and lose
    // the whole summary.
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

void writeSummaryJson(std::ostream& out, const RunContext& context, const std::vector<TimeSummary>& times)
{
    out << summaryJson(context, times);
}

// The context is copied but the stream is held by reference, so the stream must outlive the
// writer.
SummaryWriter::SummaryWriter(const RunContext& context_, std::ostream& out_)
    : context(context_), out(out_), collector(context_)
{
}

void SummaryWriter::finish()
{
    // To be called after the last time has ended, since times() reads what the parts have gathered
    // up to then.
    writeSummaryJson(out, context, collector.times());
}

}  // namespace grow
