// The calibration's report as JSON: the same figures as the text report, and every leaf.
#include "tools/fit/FitJson.h"

#include "support/NumberText.h"
#include "tools/fit/Angles.h"
#include "tools/fit/ErrorSummary.h"
#include "tools/fit/FittedCanopy.h"
#include "tools/fit/HostInsertion.h"

using support::floatAsShortDouble;

namespace fit {

namespace {

// Builds the JSON report of a calibration and, separately, the text of a plant file holding its
// insertion angles. reportAsJson fills one object from the calibration, the options and an
// optional canopy. It runs setJson for the training leaves, and again for the held-out leaves when
// there are test plants; setJson takes its figures from the summaries shared with the text report.
// Small helpers turn a summary or a polyline into JSON pieces. Both entry points only read the
// calibration and return their result, leaving any writing to the caller.
nlohmann::json summaryJson(const ErrorSummary& s)
{
    return {{"leaves", s.count}, {"median", s.median}, {"mean", s.mean}, {"p90", s.p90}};
}

nlohmann::json pointsJson(const Polyline& line)
{
    // Made an array at once so that an empty line gives [] and not null. Each point becomes a pair
    // such as [1.5, 2.0].
    nlohmann::json points = nlohmann::json::array();
    for (const Point& p : line) points.push_back({p.x, p.y});
    return points;
}

nlohmann::json setJson(const Calibration& c, bool test, bool perLeaf)
{
    nlohmann::json set;
    // Both model lists write into the same object, so a key used twice would overwrite the earlier
    // summary.
    for (const ComparedModel& m : hostModels()) set[m.key] = summaryJson(summariseSet(c, test, m.measure));
    for (const ComparedModel& m : comparedModels(perLeaf))
        set[m.key] = summaryJson(summariseSet(c, test, m.measure));
    nlohmann::json classes = nlohmann::json::array();
    // The breakdown uses the first host model, the written file at the host's angle, and not the
    // leaf's best angle.
    for (const auto& [k, s] : summarisePerClass(c, test, hostModels().front().measure)) {
        nlohmann::json row = summaryJson(s);
        row["ageClass"] = k;
        classes.push_back(row);
    }
    set["fittedPerAgeClass"] = classes;
    // An array keeps the order summarisePerRank gives. An object keyed by rank would be sorted as
    // text, with "10" before "2".
    nlohmann::json ranks = nlohmann::json::array();
    for (const auto& [rank, s] : summarisePerRank(c, test, hostModels().front().measure)) {
        nlohmann::json row = summaryJson(s);
        row["rank"] = rank;
        ranks.push_back(row);
    }
    // Left out when no leaf of the set has a rank, while the age-class list is written even when
    // empty.
    if (!ranks.empty()) set["fittedPerRank"] = ranks;
    return set;
}

}  // namespace

// The canopy may be null. Members that do not apply, such as group, canopy, test and a leaf's
// rank, are left out and not written as null, so a reader must check that they are present.
nlohmann::json reportAsJson(const Calibration& c, const CalibrationOptions& options,
                            const FittedCanopy* canopy)
{
    // nlohmann::json sorts an object's members by key, so the order of these assignments does not
    // show in the output. Arrays do keep their order.
    nlohmann::json j;
    j["elements"] = options.law.elements;
    j["drawing"] = drawingName(options.law.drawing);
    j["smooth"] = options.law.smooth;
    j["loss"] = {{"name", lossName(options.law.loss)}, {"scale", options.law.lossScale}};
    nlohmann::json intervals = nlohmann::json::array();
    for (const ValueInterval& v : c.intervals) {
        intervals.push_back({{"name", v.name},
                             {"value", v.value},
                             {"low", v.low},
                             {"high", v.high},
                             {"loose", v.loose},
                             {"outside", v.outside}});
    }
    j["bootstrap"] = {{"refits", options.bootstrap}, {"intervals", intervals}};
    j["seed"] = options.law.seed;
    j["columns"] = {{"leaf", options.columns.leaf},
                    {"plant", options.columns.plant},
                    {"age", options.columns.age},
                    {"x", options.columns.x},
                    {"y", options.columns.y}};
    if (!options.group.empty()) j["group"] = {{"value", options.group}, {"groups", options.groups}};
    // By the mapping written here, scale 2 and offset 10 turn a data age of 5 into a host age of
    // 20. Scale and offset are written even when no mapping was given, and "given" tells the two
    // cases apart.
    j["ages"] = {{"dataAge", "column '" + options.columns.age + "' of the data, in its own unit"},
                 {"hostAge",
                  options.ages.given ? "the host clock's unit" : "taken to be the data's (no mapping given)"},
                 {"mapping", "hostAge = scale * dataAge + offset"},
                 {"scale", options.ages.scale},
                 {"offset", options.ages.offset},
                 {"given", options.ages.given},
                 {"knotsIn", "hostAge"}};
    j["warnings"] = c.warnings;
    j["trainingPlants"] = c.trainingPlants;
    j["testPlants"] = c.testPlants;
    j["search"] = {{"objective", c.fit.objective},
                   {"meanSquaredError", c.fit.meanSquaredError},
                   {"startObjectives", c.fit.startObjectives},
                   {"startsReachingBest", c.fit.startsReachingBest},
                   {"evaluations", c.fit.evaluations},
                   {"leafEvaluations", c.fit.leafEvaluations},
                   {"globalEvaluations", options.law.globalEvaluations},
                   {"globalLeaves", options.law.globalLeaves},
                   {"polishedStarts", options.law.polishedStarts},
                   {"seconds", c.seconds},
                   {"fileObjective", c.fileObjective}};
    nlohmann::json candidates = nlohmann::json::array();
    for (const CandidateScore& s : c.candidates) {
        nlohmann::json row = {{"name", s.candidate.name()}, {"fitted", s.fitted}};
        // A candidate that was not fitted gets only its name and the flag, so that unset figures
        // are not read as scores.
        if (s.fitted)
            row.update({{"median", s.median},
                        {"mean", s.mean},
                        {"p90", s.p90},
                        {"score", s.score},
                        {"atLeastAsGoodAsStraight", s.eligible}});
        candidates.push_back(row);
    }
    // The score text describes a rule applied where the candidates are chosen, so a change to that
    // rule must be repeated here. By this formula a median of 3, a mean of 4 and a p90 of 8 score
    // 5.
    j["choice"] = {
        {"chosen", c.chosen.name()},
        {"straight", c.chosen.straight()},
        {"validationFolds", c.validationFolds},
        {"score",
         "(median + mean + p90) / 3 of the validation leaves at the host's angles; the least among "
         "the candidates at least as good as the straight leaf at all three is written"},
        {"candidates", candidates}};
    // Lists of group and angle keep the group a number and the groups in ascending order; as
    // object keys they would become text. Whether a group is a rank or an age class is told by
    // "by".
    auto anglesJson = [&](const std::map<int, double>& byGroup) {
        nlohmann::json groups = nlohmann::json::array();
        for (const auto& [group, degrees] : byGroup)
            groups.push_back({{"group", group}, {"fromAxisDegrees", degrees}});
        return groups;
    };
    j["hostAngles"] = {
        {"by", c.anglesByRank ? "rank" : "ageClass"},
        {"convention", "degrees from the axis carrying the leaf, as the plant file's leaf.insertion_angle"},
        {"file", anglesJson(c.hostAxisDegrees)},
        {"straight", anglesJson(c.straightAxisDegrees)}};
    nlohmann::json repeats = nlohmann::json::array();
    for (const RepeatFigures& r : c.repeats) {
        repeats.push_back(
            {{"seed", r.seed},
             {"chosen", r.chosen},
             {"file", {{"median", r.fileMedian}, {"mean", r.fileMean}, {"p90", r.fileP90}}},
             {"straight", {{"median", r.straightMedian}, {"mean", r.straightMean}, {"p90", r.straightP90}}}});
    }
    j["repeats"] = repeats;
    nlohmann::json knots = nlohmann::json::array();
    // The three lists of the law run in parallel, so angleDegrees and zoneLength need an entry for
    // each knot.
    for (std::size_t k = 0; k < c.law.knots.size(); ++k) {
        knots.push_back({{"age", floatAsShortDouble(c.law.knots[k])},
                         {"bendAngleDegrees", floatAsShortDouble(c.law.angleDegrees[k])},
                         {"bendZoneLength", floatAsShortDouble(c.law.zoneLength[k])}});
    }
    j["fitted"] = {{"bendZoneCenter", floatAsShortDouble(c.law.bendZoneCenter)},
                   {"bendZoneShare", floatAsShortDouble(c.law.bendZoneShare)},
                   {"knots", knots},
                   {"onBounds", c.fit.onBounds}};
    nlohmann::json shapes = nlohmann::json::array();
    for (const KnotShape& k : c.knotShapes) {
        // A turn of exactly foldDegrees is not yet a fold.
        shapes.push_back({{"hostAge", floatAsShortDouble(k.age)},
                          {"largestElementTurnDegrees", k.largestTurnDegrees},
                          {"fold", k.largestTurnDegrees > foldDegrees},
                          {"midrib", pointsJson(k.midrib)}});
    }
    // The count in the text comes from the constant, so the two cannot drift apart.
    j["largestElementTurn"] = {
        {"degrees", c.largestTurnDegrees},
        {"hostAge", floatAsShortDouble(c.largestTurnAge)},
        {"over", "the knots and " + std::to_string(foldAgesBetweenKnots) + " ages evenly between each two"}};
    j["knotMidribs"] = {{"note",
                         "the fitted file's leaf of length 1 at each knot, drawn by the host from the "
                         "horizontal (90 degrees from the axis), base at (0, 0)"},
                        {"knots", shapes}};
    if (canopy != nullptr) j["canopy"] = fittedCanopyJson(*canopy);
    j["training"] = setJson(c, false, options.perLeaf);
    // countingSet is true only with test plants, so a report without them has no "test" member
    // instead of one full of zeros.
    if (countingSet(c)) j["test"] = setJson(c, true, options.perLeaf);
    nlohmann::json leaves = nlohmann::json::array();
    for (const LeafOutcome& l : c.leaves) {
        // These errors are the same values the set summaries are made from: the median of "error"
        // over the leaves marked "test" is the median under "fitted" in "test". The insertions are
        // converted to degrees from the axis, the convention stated under "hostAngles", so the two
        // can be compared directly.
        nlohmann::json leaf = {
            {"id", l.id},
            {"plant", l.plant},
            {"age", floatAsShortDouble(l.age)},
            {"hostAge", floatAsShortDouble(l.hostAge)},
            {"set", l.test ? "test" : "training"},
            {"hostGroup", l.hostGroup},
            {"hostInsertionFromAxisDegrees", axisDegreesFromElevation(l.atHostAngle.insertion)},
            {"hostError", l.atHostAngle.errorPercent},
            {"straightHostError", l.straightAtHostAngle.errorPercent},
            {"insertionFromAxisDegrees", axisDegreesFromElevation(l.fitted.insertion)},
            {"error", l.fitted.errorPercent},
            {"straightError", l.straight.errorPercent},
            {"ageClassMedianError", l.classMedian.errorPercent}};
        // Follows the same option as the "perLeaf" summary in setJson, so the two appear together
        // or not at all.
        if (options.perLeaf) leaf["perLeafError"] = l.perLeaf.errorPercent;
        if (!l.rank.empty()) leaf["rank"] = l.rank;
        // Host-drawn at the leaf's insertion angle, in the data's length unit, base at (0, 0).
        leaf["fittedMidrib"] = pointsJson(l.fittedMidrib);
        leaf["hostMidrib"] = pointsJson(l.hostMidrib);  // the same from the host's angle
        leaves.push_back(leaf);
    }
    // Assigning copies the array, so it has to be complete by this point; leaves added to it later
    // would not reach the report.
    j["leaves"] = leaves;
    return j;
}

std::string hostPlantFile(const Calibration& c)
{
    // Two parallel lists: the angle at one position belongs to the rank at the same position. Keys
    // 1 and 2 with angles 40 and 55 give ranks [1, 2] and values [40.0, 55.0], ascending because
    // the map is sorted.
    nlohmann::json ranks = nlohmann::json::array(), values = nlohmann::json::array();
    for (const auto& [rank, degrees] : c.hostAxisDegrees) {
        ranks.push_back(rank);
        values.push_back(degrees);
    }
    nlohmann::json plant;
    // Indexing a null value makes it an object, so the outer "leaf" level needs no setting up.
    plant["leaf"]["insertion_angle"] = {{"ranks", ranks}, {"values", values}};
    return plant.dump(2) + "\n";
}

}  // namespace fit
