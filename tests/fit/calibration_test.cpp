// Calibration as a whole: known laws fitted back, knots, held-out plants, reproducible searches.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "model/HostMidrib.h"
#include "plugin/Pemlo.h"
#include "tests/fit/FitTestSupport.h"
#include "tools/fit/Calibration.h"
#include "tools/fit/ErrorSummary.h"

namespace {

// Draws leaves by laws of known values, runs the whole calibration on them and compares what comes
// back with what went in. A test takes one of two sets of options with a small search, changes the
// fields it is about and reads the law, the file's text, the leaf errors and the warnings from the
// result. Several tests load that text into a LawModel, so that they judge the file as written and
// not just the search. roundTripOptions serves the tests of the fit itself, choiceOptions those of
// the choice among candidates.
fit::CalibrationOptions roundTripOptions()
{
    fit::CalibrationOptions options;
    options.law.baseParameters = exampleParameters();
    options.law.knots = knownLaw().knots;
    // A smoothness term in the objective would pull the fitted tables away from the known ones, so
    // it is off.
    options.law.smooth = 0.0;
    options.law.starts = 12;
    options.law.globalEvaluations = 10000;
    options.law.localEvaluations = 500;
    options.law.seed = 1;
    // The known law's own knots and loss, each leaf at its own angle, as drawn.
    options.validationFolds = 0;
    options.searchAtHostAngles = false;
    return options;
}

// With test true the median is over the held-out leaves, otherwise over those the fit was made on.
// The error is the one at the angle fitted to each leaf, not the one at the host's angle.
double medianFittedError(const fit::Calibration& c, bool test)
{
    return fit::summariseSet(c, test, [](const fit::LeafOutcome& l) { return l.fitted.errorPercent; }).median;
}

TEST(Calibration, MidribsDrawnByAKnownLawAreFittedBackToItsValues)
{
    struct Case {
        const char* name;
        double noise;           // point scatter, share of the leaf length
        int globalLeaves;       // leaves of the global stage, 0: all
        double valueTolerance;  // on bendZoneCenter and the zone lengths, fractions of the leaf
        double shareTolerance;
        double angleTolerance;  // degrees
        double errorBelow;      // median leaf error, % of the length
    };
    // The zone's ends only count where they pass an element's base, so the
    // values are found to about one element (1/30 of the leaf) and the share
    // and angles to what that allows.
    const Case cases[] = {
        {"noise-free", 0.0, 0, 0.05, 0.08, 3.0, 0.1},
        {"scatter of 0.2 % of the length", 0.002, 0, 0.05, 0.08, 4.0, 0.7},
        {"noise-free, global stage on 12 of the 24 leaves", 0.0, 12, 0.05, 0.08, 3.0, 0.1},
    };
    const fit::LawValues truth = knownLaw();
    for (const Case& c : cases) {
        fit::CalibrationOptions options = roundTripOptions();
        options.law.globalLeaves = c.globalLeaves;
        // The calibration gets the points and the knots but none of the other true values, so
        // agreement below has to come from the search.
        const fit::Calibration result = fit::calibrate(leavesFromLaw(truth, 24, c.noise), options);
        const fit::LawValues& got = result.law;
        EXPECT_NEAR(got.bendZoneCenter, truth.bendZoneCenter, c.valueTolerance) << c.name;
        EXPECT_NEAR(got.bendZoneShare, truth.bendZoneShare, c.shareTolerance) << c.name;
        // This must stop the case on a mismatch: the loop below uses the true knots' indices on
        // the fitted tables.
        ASSERT_EQ(got.knots, truth.knots) << c.name;
        for (std::size_t k = 0; k < truth.knots.size(); ++k) {
            EXPECT_NEAR(got.angleDegrees[k], truth.angleDegrees[k], c.angleTolerance)
                << c.name << " knot " << k;
            EXPECT_NEAR(got.zoneLength[k], truth.zoneLength[k], c.valueTolerance) << c.name << " knot " << k;
        }
        EXPECT_LT(medianFittedError(result, false), c.errorBelow) << c.name;
        // The drawn leaves left at 55 to 79 degrees; the fit finds each one's angle.
        for (const fit::LeafOutcome& leaf : result.leaves) {
            const double degrees = leaf.fitted.insertion * 57.29577951308232;
            // The ids count from 1 where leavesFromLaw counts from 0. Leaf 9 was drawn with i = 8,
            // so its angle is 55 + (8 % 7) x 4 = 59 degrees.
            EXPECT_NEAR(degrees, 55.0 + (std::stoi(leaf.id) - 1) % 7 * 4.0, c.noise == 0.0 ? 0.5 : 3.0)
                << c.name << " leaf " << leaf.id;
        }
    }
}

TEST(Calibration, MidribsGivenInDataAgesComeBackToTheKnotsOfAFileInHostAges)
{
    // The demo plant's mapping: host age = 5 x data age + 20.
    fit::LawValues truth = knownLaw();
    // The data ages run from 0 to 8, which become 5 x 0 + 20 = 20 and 5 x 8 + 20 = 60. Two knots
    // spread over the leaves' host ages must therefore land exactly on these.
    truth.knots = {20.0f, 60.0f};
    fit::CalibrationOptions options = roundTripOptions();
    // Without given knots the calibration places knotCount of them itself, from the ages. Left in
    // place, the knots 0 and 8 of the unscaled law would be used and the mapping would not be
    // tested on them.
    options.law.knots.clear();
    options.knotCount = 2;
    options.ages.scale = 5.0;
    options.ages.offset = 20.0;
    options.ages.given = true;
    const fit::Calibration c = fit::calibrate(leavesFromLaw(truth, 24, 0.0, 5, 5.0, 20.0), options);
    ASSERT_EQ(c.law.knots, truth.knots);
    EXPECT_NEAR(c.law.bendZoneCenter, truth.bendZoneCenter, 0.05);
    EXPECT_NEAR(c.law.bendZoneShare, truth.bendZoneShare, 0.08);
    for (std::size_t k = 0; k < truth.knots.size(); ++k) {
        EXPECT_NEAR(c.law.angleDegrees[k], truth.angleDegrees[k], 3.0) << "knot " << k;
        EXPECT_NEAR(c.law.zoneLength[k], truth.zoneLength[k], 0.05) << "knot " << k;
    }
    EXPECT_LT(medianFittedError(c, false), 0.1);
    // The leaves keep their data ages; the law saw the host's.
    EXPECT_EQ(c.leaves.back().age, 8.0f);
    // 5 x 8 + 20 is exact in single precision, so plain equality is right here.
    EXPECT_EQ(c.leaves.back().hostAge, 60.0f);
}

TEST(Calibration, TheZoneSpansItsLeastElementsAndFixedValuesStay)
{
    // A law whose zone is one element long: the file may not follow it below the bound.
    fit::LawValues sharp = knownLaw();
    sharp.zoneLength = {0.03f, 0.03f};
    sharp.angleDegrees = {10.0f, 20.0f};
    const std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(sharp, 12, 0.0);
    struct Case {
        const char* name;
        int minZoneElements;
        std::vector<fit::EntryRange> ranges;
        // The least length the written table may give at a knot. Three of 30 elements are 0.1 of
        // the leaf; seven are 0.23333..., which has to become 0.2334, as 0.2333 would fall just
        // short of seven elements. In the last case the range's own 0.3 is the stricter bound.
        float zoneLow;
    };
    const Case cases[] = {
        {"default, 3 of 30 elements", 3, {}, 0.1f},
        {"7 of 30 elements, rounded up as the file writes it", 7, {}, 0.2334f},
        {"bounds above the least zone", 3, {{"bendZoneLength", 0.3, 0.6}}, 0.3f},
    };
    for (const Case& c : cases) {
        fit::CalibrationOptions options = roundTripOptions();
        // A short search is enough, because the bounds have to hold wherever it ends, not only at
        // a good fit.
        options.law.starts = 2;
        options.law.globalEvaluations = 400;
        options.law.localEvaluations = 200;
        options.law.minZoneElements = c.minZoneElements;
        options.law.ranges = c.ranges;
        // Equal ends fix the entry at that value. It is added after the case's ranges are
        // assigned, since the assignment would otherwise throw it away.
        options.law.ranges.push_back({"bendZoneCenter", 0.45, 0.45});
        const fit::Calibration fitted = fit::calibrate(leaves, options);
        // The file as the plug-in reads it.
        fit::LawModel model(fitted.parameters);
        for (float knot : fitted.law.knots) {
            EXPECT_GE(model.plugin().bendZoneLength.getValue(knot), c.zoneLow) << c.name << " at " << knot;
        }
        // The fixed value has to come through writing and reading the file as the same float,
        // hence the exact comparison.
        EXPECT_EQ(model.plugin().bendZoneCenter, 0.45f) << c.name;
        // A fixed value lies on both its bounds by definition, so naming it as one that the search
        // pushed against a bound would tell the user nothing.
        for (const std::string& b : fitted.fit.onBounds)
            EXPECT_EQ(b.find("bendZoneCenter"), std::string::npos) << b;
    }
}

TEST(Calibration, NoElementOfTheFileFoldsAtAKnot)
{
    // Old leaves bent hard in a short zone: the limit spreads the bend instead of folding one element.
    fit::LawValues hard = knownLaw();
    hard.angleDegrees = {60.0f, 170.0f};
    // 0.08 of a leaf of 30 elements is 2.4 elements, less than the default least zone of 3. The
    // 170 degrees of the last knot have so few elements to fall on that the fit must depart from
    // this law to keep the turn limit.
    hard.zoneLength = {0.08f, 0.08f};
    fit::CalibrationOptions options = roundTripOptions();
    options.law.starts = 2;
    options.law.globalEvaluations = 800;
    options.law.localEvaluations = 300;
    const fit::Calibration c = fit::calibrate(leavesFromLaw(hard, 12, 0.0), options);
    ASSERT_EQ(c.knotShapes.size(), 2u);
    for (const fit::KnotShape& k : c.knotShapes) EXPECT_LE(k.largestTurnDegrees, 30.0) << "at " << k.age;
    // Between the knots too, on a leaf of any length: the file passes pemlo-check with no fold.
    EXPECT_LE(c.largestTurnDegrees, 30.0) << "at age " << c.largestTurnAge;
    fit::LawModel written(c.parameters);
    std::vector<float> bends;
    // Steps of 0.01 look between the knots as well, where the angle and the zone length are both
    // interpolated and a fold could appear that neither knot shows.
    for (float age = 0.0f; age <= 8.0f; age += 0.01f) {
        // Element positions round differently at each length, so an element may fall on the other
        // side of a zone end. The limit has to hold for each of these.
        for (double length : {1.0, 30.0, 17.3, 1e-3}) {
            written.bendingAngles(30, length, age, bends);
            ASSERT_LE(model::largestElementTurn(bends) * 57.29577951308232, 30.0)
                << "age " << age << " length " << length;
        }
    }
    // The message is built only when the check fails, and then there is a first warning to show;
    // front() is not called on an empty list.
    EXPECT_TRUE(c.warnings.empty()) << c.warnings.front();

    options.law.maxElementTurnDegrees = 0.0;  // no limit: the fold is found and named
    // One element of 30 is about 0.033 of the leaf, so the search is now free to follow the zone
    // of 0.08 that the leaves were drawn with.
    options.law.minZoneElements = 1;
    const fit::Calibration folded = fit::calibrate(leavesFromLaw(hard, 12, 0.0), options);
    ASSERT_FALSE(folded.warnings.empty());
    // The fold is expected at age 8 because the last knot has the largest angle, 170 degrees
    // against 60, on the same zone length.
    EXPECT_EQ(folded.warnings.front().rfind("fold: at age 8 the fitted file turns one element by ", 0), 0u)
        << folded.warnings.front();
}

TEST(Calibration, TheZoneEndsOnTheLeafUnlessTheBoundsPutItPast)
{
    // Leaves whose zone starts at 0.65 of the leaf when young and at 0.55 when
    // old, and ends at 0.95 when young: only a zone past the tip when old
    // (centre 0.8, length 0.5, end 1.05) draws them exactly.
    fit::LawValues past = knownLaw();
    past.bendZoneCenter = 0.8f;
    past.zoneLength = {0.3f, 0.5f};
    // On the demo plant's clock (host age = 5 x data age + 20), as its torsion table is.
    past.knots = {20.0f, 60.0f};
    const std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(past, 12, 0.0, 5, 5.0, 20.0);
    fit::LawModel truth(exampleParameters());
    truth.set(past);
    std::vector<fit::PreparedLeaf> prepared = fit::prepareLeaves(leaves);
    // The prepared leaves carry data ages, while the true law's knots are host ages. calibrate
    // applies the mapping from its options; here it has to be done by hand before the law is
    // evaluated.
    for (fit::PreparedLeaf& leaf : prepared) leaf.age = 5.0f * leaf.age + 20.0f;
    // The error of the very law that drew the leaves, used below as the mark that a fit kept on
    // the leaf cannot reach.
    const double truthError = fit::meanSquaredError(truth, prepared, 30, fit::Drawing::host);
    fit::meanSquaredError(truth, fit::prepareLeaves(leaves), 30, fit::Drawing::host);

    struct Case {
        const char* name;
        std::vector<fit::EntryRange> ranges;
        bool pastTip;  // the bounds ask for a zone past the tip at every knot
    };
    // With the centre fixed at 0.8, a zone of up to 0.4 still ends on the leaf, as 0.8 + 0.4 / 2 =
    // 1. A zone of at least 0.45 ends at 0.8 + 0.225 = 1.025 or later, so the third case leaves
    // the search no choice but to pass the tip.
    const Case cases[] = {
        {"default bounds", {}, false},
        {"centre fixed at 0.8", {{"bendZoneCenter", 0.8, 0.8}}, false},
        {"centre fixed at 0.8, zone at least 0.45",
         {{"bendZoneCenter", 0.8, 0.8}, {"bendZoneLength", 0.45, 0.6}},
         true},
    };
    // The process id keeps test programs that run at the same time from sharing the file.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("zone-end-" + std::to_string(::getpid()) + ".param"))
            .string();
    for (const Case& c : cases) {
        fit::CalibrationOptions options = roundTripOptions();
        options.law.starts = 2;
        options.law.globalEvaluations = 800;
        options.law.localEvaluations = 300;
        options.law.ranges = c.ranges;
        options.law.knots = past.knots;
        options.ages.scale = 5.0;
        options.ages.offset = 20.0;
        options.ages.given = true;
        const fit::Calibration fitted = fit::calibrate(leaves, options);
        // The zone end at every knot, as pemlo-check computes it from the file.
        fit::LawModel written(fitted.parameters);
        const model::Parameters& read = written.plugin();
        // The two flags serve opposite cases: a zone that can stay on the leaf must have no knot
        // past the tip, while the forced one must have them all past it.
        bool anyPast = false, allPast = true;
        for (const auto& knot : read.bendZoneLength.points) {
            const float zoneEnd = 0.5f * knot.y + read.bendZoneCenter;
            anyPast = anyPast || zoneEnd > 1.0f;
            allPast = allPast && zoneEnd > 1.0f;
        }
        {
            // The unnamed stream is destroyed at the end of the statement, which flushes and
            // closes the file before pemlo-check opens it.
            std::ofstream(file) << fitted.parameters;
        }
        const std::string report = file + ".txt";
        // Status 0 is asked of the third case too, although its report has to mention the tip:
        // that finding alone does not make the checker fail.
        ASSERT_EQ(
            std::system((std::string(PEMLO_CHECK_PROGRAM) + " '" + file + "' >'" + report + "'").c_str()), 0)
            << c.name;
        std::ifstream in(report);
        const std::string checked((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(report.c_str());
        if (!c.pastTip) {
            EXPECT_FALSE(anyPast) << c.name << ": the file's zone reaches past the tip";
            // The leading newline ties the match to the start of a line, so that a count such as
            // 10 errors cannot pass for 0.
            EXPECT_NE(checked.find("\n0 errors, 0 warnings,"), std::string::npos) << c.name << "\n"
                                                                                  << checked;
            // Each unexpected warning becomes a failure of its own, which shows its text.
            for (const std::string& w : fitted.warnings) ADD_FAILURE() << c.name << ": " << w;
            // The zone kept on the leaf costs leaf error: the penalty, not the data, holds it there.
            EXPECT_GT(fitted.fit.meanSquaredError, truthError + 1e-3) << c.name;
        } else {
            // The modeller's bounds are kept, and the tool says what they cost.
            EXPECT_TRUE(allPast) << c.name;
            EXPECT_NE(checked.find("reaches past the tip"), std::string::npos) << c.name << "\n" << checked;
            ASSERT_FALSE(fitted.warnings.empty()) << c.name;
            EXPECT_EQ(fitted.warnings.front().rfind("zone: the fitted zone reaches past the tip at age ", 0),
                      0u)
                << fitted.warnings.front();
        }
        EXPECT_EQ(fitted.fileObjective, fitted.fit.objective) << c.name;
    }
    std::remove(file.c_str());
    // Confirms the base of the comparison in the loop: if the true law did not draw the leaves
    // almost exactly, the margin of 1e-3 over truthError would prove nothing.
    EXPECT_LT(truthError, 1e-6);
}

TEST(Calibration, ThePerLeafLawFollowsLeavesThatBendUpward)
{
    // Leaves whose tips rise: the file's tables only bend down, the law of one leaf either way.
    fit::LawValues upward = knownLaw();
    // Negative angles turn the elements upward, the opposite way from the other laws in these
    // tests.
    upward.angleDegrees = {-4.0f, -9.0f};
    fit::CalibrationOptions options = roundTripOptions();
    options.law.starts = 2;
    options.law.globalEvaluations = 600;
    options.perLeaf = true;
    const fit::Calibration c = fit::calibrate(leavesFromLaw(upward, 6, 0.0), options);
    for (const fit::LeafOutcome& leaf : c.leaves) {
        EXPECT_LT(leaf.perLeaf.errorPercent, 0.1) << "leaf " << leaf.id;
        // The law of one leaf has only that leaf to follow, so it must do at least as well on it
        // as the law shared by all six.
        EXPECT_LE(leaf.perLeaf.errorPercent, leaf.fitted.errorPercent) << "leaf " << leaf.id;
    }
    // Shows that the leaves really are out of reach of the shared tables. If those could follow
    // them too, the low per-leaf errors above would say nothing about upward bends.
    EXPECT_GT(medianFittedError(c, false), 0.1);
}

TEST(Calibration, SameSeedGivesTheSameFileOnAnyNumberOfThreads)
{
    struct Case {
        const char* name;
        int globalLeaves;
        // 0 polishes every start; otherwise only this many of the best go on to the local search.
        // Ranking them must not depend on which thread finishes first.
        int polishedStarts;
    };
    const Case cases[] = {
        {"every start polished", 0, 0},
        {"global stage on 6 leaves, the best 2 of 12 starts polished", 6, 2},
    };
    const std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(knownLaw(), 12, 0.01);
    for (const Case& c : cases) {
        fit::CalibrationOptions options = roundTripOptions();
        options.law.globalEvaluations = 600;
        options.law.localEvaluations = 300;
        options.law.globalLeaves = c.globalLeaves;
        options.law.polishedStarts = c.polishedStarts;
        options.law.threads = 1;
        const fit::Calibration one = fit::calibrate(leaves, options);
        // Fewer threads than starts, and more: those beyond the starts take chunks of their leaves.
        for (int threads : {4, 17}) {
            options.law.threads = threads;
            const fit::Calibration many = fit::calibrate(leaves, options);
            EXPECT_EQ(one.parameters, many.parameters) << c.name << ", " << threads << " threads";
            // The objectives are compared exactly. Floating-point sums change in their last bits
            // with the order of adding, so the leaves' shares must be summed in an order that does
            // not depend on the number of threads.
            EXPECT_EQ(one.fit.startObjectives, many.fit.startObjectives)
                << c.name << ", " << threads << " threads";
            // Equal evaluation counts show that the searches took the same number of steps, and
            // did not merely end at the same place.
            EXPECT_EQ(one.fit.evaluations, many.fit.evaluations) << c.name << ", " << threads << " threads";
        }
        options.law.seed = 4;
        // The counterpart of the equalities above: they would also hold if the seed were ignored,
        // so another seed has to give other starts.
        EXPECT_NE(fit::calibrate(leaves, options).fit.startObjectives, one.fit.startObjectives) << c.name;
    }
}

TEST(Calibration, TheBootstrapIsTheSameForTheSameSeedOnAnyNumberOfThreads)
{
    // The scatter makes the leaves disagree about the law, so that redrawing the plants has
    // something to change in the fitted values.
    const std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(knownLaw(), 12, 0.02);
    fit::CalibrationOptions options = roundTripOptions();
    options.testFraction = 0.3;
    options.bootstrap = 4;
    options.law.starts = 2;
    options.law.globalEvaluations = 300;
    options.law.localEvaluations = 100;
    options.law.threads = 1;
    const fit::Calibration one = fit::calibrate(leaves, options);
    options.law.threads = 3;
    const fit::Calibration three = fit::calibrate(leaves, options);
    // Centre, share, two knots of each table, the held-out median.
    ASSERT_EQ(one.intervals.size(), 7u);
    ASSERT_EQ(three.intervals.size(), one.intervals.size());
    for (std::size_t v = 0; v < one.intervals.size(); ++v) {
        const fit::ValueInterval& a = one.intervals[v];
        const fit::ValueInterval& b = three.intervals[v];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.low, b.low) << a.name;
        EXPECT_EQ(a.high, b.high) << a.name;
        EXPECT_LE(a.low, a.high) << a.name;
    }
    EXPECT_EQ(one.intervals.back().name, "held-out median error (host's angles)");
    // A fitted value outside its own interval is flagged, and warned of by name.
    std::string warnings;
    for (const std::string& w : one.warnings) warnings += w + "\n";
    int outside = 0;
    for (const fit::ValueInterval& v : one.intervals) {
        // The ends belong to the interval: a value equal to low or high is not flagged.
        EXPECT_EQ(v.outside, v.value < v.low || v.value > v.high) << v.name;
        if (!v.outside) continue;
        ++outside;
        EXPECT_NE(warnings.find(v.name), std::string::npos) << v.name << " outside, not warned of:\n"
                                                            << warnings;
    }
    // The general warning has to be there exactly when at least one value is flagged, so a
    // needless warning fails as well as a lacking one.
    EXPECT_EQ(outside > 0, warnings.find("bootstrap: the fit's own value lies outside") != std::string::npos)
        << warnings;
    options.law.seed = 9;
    const fit::Calibration other = fit::calibrate(leaves, options);
    bool differs = false;
    // One upper end that differs is enough. Asking all of them to differ could fail by chance, for
    // instance where two draws stop at the same bound.
    for (std::size_t v = 0; v < one.intervals.size(); ++v)
        differs = differs || other.intervals[v].high != one.intervals[v].high;
    EXPECT_TRUE(differs);
}

TEST(Calibration, TheSoftL1LossWeighsOutlyingLeavesLess)
{
    // Two leaves drawn upside down among ten of the law: the robust loss follows the ten more closely.
    std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(knownLaw(), 12, 0.0);
    // These leaves have the ages 8 x 3 / 11 = 2.2 and 8 x 8 / 11 = 5.8, between the knots 0 and 8,
    // so both knots feel their pull.
    for (std::size_t i : {3u, 8u}) {
        for (fit::Point& p : leaves[i].points) p.y = -p.y;
    }
    fit::CalibrationOptions options = roundTripOptions();
    options.law.starts = 3;
    options.law.globalEvaluations = 1500;
    options.law.localEvaluations = 300;
    const fit::Calibration squared = fit::calibrate(leaves, options);
    options.law.loss = fit::Loss::softL1;
    options.law.lossScale = 1.0;
    const fit::Calibration robust = fit::calibrate(leaves, options);
    // With two odd leaves among twelve the median speaks for the ten ordinary ones. A mean would
    // mix in the large errors of the two, which the robust loss is meant to tolerate.
    EXPECT_LT(medianFittedError(robust, false), medianFittedError(squared, false));
    EXPECT_EQ(fit::leafLoss(fit::Loss::softL1, 0.0, 1.0), 0.0);
    EXPECT_NEAR(fit::leafLoss(fit::Loss::softL1, 1e-3, 5.0), 1e-6, 1e-12);  // squared near 0
    // The usual soft-l1 form, 2 x (sqrt(1 + e x e) - 1) at scale 1, gives about 19998 for an error
    // of 1e4. That is only just inside the tolerance of 2, so the tolerance should not be
    // tightened.
    EXPECT_NEAR(fit::leafLoss(fit::Loss::softL1, 1e4, 1.0), 2e4, 2.0);      // linear far out
}

TEST(Calibration, HeldOutLeavesAreWholePlantsAndTheFitNeverSeesThem)
{
    std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(knownLaw(), 20, 0.0);
    const std::vector<bool> held = fit::heldOutLeaves(leaves, 0.5, 7);
    std::set<std::string> testPlants, trainingPlants;
    for (std::size_t i = 0; i < leaves.size(); ++i)
        (held[i] ? testPlants : trainingPlants).insert(leaves[i].plant);
    // leavesFromLaw puts two leaves on each plant, so 20 leaves make 10 plants and a fraction of
    // 0.5 holds out 5 of them.
    EXPECT_EQ(testPlants.size(), 5u);
    EXPECT_EQ(trainingPlants.size(), 5u);
    for (const std::string& p : testPlants) EXPECT_EQ(trainingPlants.count(p), 0u) << p;
    // The split must repeat for the same seed, since the rest of the test uses held to know which
    // leaves calibrate will set aside.
    EXPECT_EQ(fit::heldOutLeaves(leaves, 0.5, 7), held);

    // Held-out leaves that no law could draw leave the fitted file exactly as it was.
    fit::CalibrationOptions options = roundTripOptions();
    options.testFraction = 0.5;
    // Seed and fraction must match the heldOutLeaves call above. Otherwise some of the leaves
    // spoiled below would be training leaves, and the fitted file would rightly change.
    options.law.seed = 7;
    options.law.starts = 2;
    const fit::Calibration clean = fit::calibrate(leaves, options);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        if (held[i]) {
            // Only the points change. Plants, ages and the order of the leaves stay, so the second
            // calibration makes the same split as the first.
            for (fit::Point& p : leaves[i].points) p.y = -p.y * 3.0;
        }
    }
    const fit::Calibration c = fit::calibrate(leaves, options);
    EXPECT_EQ(c.testPlants, 5);
    // The whole text of the file is compared, so even a last digit influenced by a held-out leaf
    // would show.
    EXPECT_EQ(c.parameters, clean.parameters);
    EXPECT_EQ(medianFittedError(c, false), medianFittedError(clean, false));
    // The added 1 % of the length keeps the bar meaningful when the clean median is close to 0,
    // where ten times the median would still be almost nothing.
    EXPECT_GT(medianFittedError(c, true), 10.0 * medianFittedError(clean, true) + 1.0);
}

TEST(Calibration, KnotsSpreadEvenlyOverTheAgesAndEqualAgesGiveAClearError)
{
    std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(knownLaw(), 6, 0.0);
    // The ages now run from -1 to 11, so five knots are 12 / 4 = 3 apart, and a single knot goes
    // to the middle, (-1 + 11) / 2 = 5. The other four leaves lie between 1.6 and 6.4 and do not
    // shift the knots: the range counts, not how the ages crowd within it.
    leaves[0].age = -1.0f;
    leaves[5].age = 11.0f;
    EXPECT_EQ(fit::knotsFromAges(leaves, 5), (std::vector<float>{-1.0f, 2.0f, 5.0f, 8.0f, 11.0f}));
    EXPECT_EQ(fit::knotsFromAges(leaves, 1), std::vector<float>{5.0f});
    for (fit::MeasuredLeaf& leaf : leaves) leaf.age = 3.0f;
    // The error is caught by hand because its whole text is checked: it has to name the first
    // leaf, the shared age and the options that help.
    try {
        fit::knotsFromAges(leaves, 5);
        ADD_FAILURE() << "no error for equal ages";
    } catch (const fit::DataError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "generated leaf 1: every leaf has the age 3, so 5 age knots cannot be chosen "
                  "from the data: give --knots, or --knot-count 1");
    }
    // One knot needs no span of ages, so equal ages are an error only when several knots are asked
    // for.
    EXPECT_EQ(fit::knotsFromAges(leaves, 1), std::vector<float>{3.0f});
}

TEST(Calibration, BadOptionsAreRefused)
{
    const std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(knownLaw(), 4, 0.0);
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing. Each one spoils a
        // single setting of options that are otherwise usable, so the refusal can be put down to
        // that setting.
        void (*change)(fit::CalibrationOptions&);
    };
    const Case cases[] = {
        {"no element", [](fit::CalibrationOptions& o) { o.law.elements = 0; }},
        {"test fraction 1", [](fit::CalibrationOptions& o) { o.testFraction = 1.0; }},
        {"negative smoothness", [](fit::CalibrationOptions& o) { o.law.smooth = -1.0; }},
        {"knots out of order",
         [](fit::CalibrationOptions& o) {
             o.law.knots = {4.0f, 2.0f};
         }},
        {"base file that does not read",
         [](fit::CalibrationOptions& o) { o.law.baseParameters = "leaf_max 3"; }},
        {"age scale 0", [](fit::CalibrationOptions& o) { o.ages.scale = 0.0; }},
        {"age offset not a number", [](fit::CalibrationOptions& o) { o.ages.offset = std::nan(""); }},
        {"zone of no element", [](fit::CalibrationOptions& o) { o.law.minZoneElements = 0; }},
        {"zone longer than the leaf", [](fit::CalibrationOptions& o) { o.law.minZoneElements = 31; }},
        {"range of an unknown entry",
         [](fit::CalibrationOptions& o) {
             o.law.ranges = {{"torsionPeak", 0, 1}};
         }},
        {"range upside down",
         [](fit::CalibrationOptions& o) {
             o.law.ranges = {{"bendAngle", 50, 10}};
         }},
        {"angle past half a turn",
         [](fit::CalibrationOptions& o) {
             o.law.ranges = {{"bendAngle", 0, 200}};
         }},
        {"loss scale 0", [](fit::CalibrationOptions& o) { o.law.lossScale = 0.0; }},
        {"negative bootstrap", [](fit::CalibrationOptions& o) { o.bootstrap = -1; }},
        {"zone below its least elements",
         [](fit::CalibrationOptions& o) {
             // With the defaults the least zone is 3 of 30 elements, 0.1 of the leaf. A range
             // starting at 0.05 contradicts it and is refused, not quietly narrowed.
             o.law.ranges = {{"bendZoneLength", 0.05, 0.5}};
         }},
    };
    for (const Case& c : cases) {
        fit::CalibrationOptions options = roundTripOptions();
        c.change(options);
        EXPECT_THROW(fit::calibrate(leaves, options), std::invalid_argument) << c.name;
    }
}

// The choice among candidates by their validation figures (median, mean, p90).
TEST(ChoiceOnValidation, ABentFileIsWrittenOnlyWhenAtLeastAsGoodAsAStraightLeafAtAllThree)
{
    // An empty candidate stands for the straight leaf, the one a bent candidate has to match
    // before it may be chosen.
    const fit::Candidate straight{};
    const fit::Candidate two{2, false, fit::Loss::squared};
    const fit::Candidate five{5, false, fit::Loss::softL1};
    auto scored = [](fit::Candidate c, double median, double mean, double p90, bool fitted = true) {
        fit::CandidateScore s;
        s.candidate = c;
        s.fitted = fitted;
        s.median = median, s.mean = mean, s.p90 = p90;
        // The score is the plain mean of the three figures. It ranks the eligible candidates but
        // does not make one eligible.
        s.score = (median + mean + p90) / 3.0;
        return s;
    };
    struct Case {
        const char* name;
        std::vector<fit::CandidateScore> scores;
        std::string chosen;
    };
    // In the second case the bent file scores (2.1 + 3 + 6) / 3 = 3.7 against 5 for the straight
    // leaf, yet loses because 2.1 is worse than 2 at the median. In the fourth, a score of 1.5 is
    // passed over for the same reason and 4.9 wins. The tie lists the straight leaf second, so
    // that coming first cannot be what decides it.
    const Case cases[] = {
        {"better at all three",
         {scored(straight, 2, 4, 9), scored(two, 1.9, 3.9, 8.9)},
         "2 knots, squared loss"},
        {"better on average, worse at the median",
         {scored(straight, 2, 4, 9), scored(two, 2.1, 3, 6)},
         "straight leaf"},
        {"the least score among the eligible",
         {scored(straight, 2, 4, 9), scored(two, 1.9, 3.9, 8.9), scored(five, 1.5, 3, 8)},
         "5 knots, soft-l1 loss"},
        {"an ineligible one of a smaller score is passed over",
         {scored(straight, 2, 4, 9), scored(two, 1.9, 3.9, 8.9), scored(five, 2.5, 1, 1)},
         "2 knots, squared loss"},
        {"equal at all three: the straight leaf",
         {scored(two, 2, 4, 9), scored(straight, 2, 4, 9)},
         "straight leaf"},
        {"a candidate not fitted on some fold is never chosen",
         {scored(straight, 2, 4, 9), scored(two, 0, 0, 0, false)},
         "straight leaf"},
        {"no straight leaf: the least score",
         {scored(two, 2, 4, 9), scored(five, 3, 3, 3)},
         "5 knots, soft-l1 loss"},
    };
    for (const Case& c : cases) {
        // The cases are const while the choice marks candidates as eligible, so it works on a
        // copy. The copy must outlive the checks on chosen, which may point into it.
        std::vector<fit::CandidateScore> scores = c.scores;
        const fit::CandidateScore* chosen = fit::chooseCandidate(scores);
        ASSERT_NE(chosen, nullptr) << c.name;
        EXPECT_EQ(chosen->candidate.name(), c.chosen) << c.name;
        EXPECT_TRUE(chosen->eligible) << c.name;
    }
}

// No knots are given, unlike in roundTripOptions, so the candidates decide them. One bent
// candidate, of 2 knots and squared loss, competes with the straight leaf. The validation folds
// and the angles used in the search stay at their defaults.
fit::CalibrationOptions choiceOptions()
{
    fit::CalibrationOptions options;
    options.law.baseParameters = exampleParameters();
    options.law.starts = 2;
    options.law.globalEvaluations = 400;
    options.law.localEvaluations = 150;
    options.candidateKnotCounts = {2};
    options.candidateLosses = {fit::Loss::squared};
    options.testFraction = 0.25;
    return options;
}

TEST(ChoiceOnValidation, BentLeavesGetTheBentFileWhoseObjectiveTheWrittenFileReproduces)
{
    const std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(knownLaw(), 24, 0.0);
    const fit::Calibration c = fit::calibrate(leaves, choiceOptions());
    // The straight leaf is entered besides the one bent candidate listed in the options.
    ASSERT_EQ(c.candidates.size(), 2u);
    EXPECT_EQ(c.validationFolds, 3);
    EXPECT_EQ(c.chosen.name(), "2 knots, squared loss");
    // The file is the fit: its objective read back from its text is the search's, to the bit.
    EXPECT_EQ(c.fileObjective, c.fit.objective);
    // The held-out figures at the host's angles, once, on the chosen file.
    ASSERT_EQ(c.repeats.size(), 1u);
    // The first of the host models is the fitted file, measured at the host's angle. Recomputing
    // its median from the leaves checks the figure stored with the repeat.
    const fit::ErrorSummary file = fit::summariseSet(c, true, fit::hostModels()[0].measure);
    EXPECT_EQ(c.repeats[0].fileMedian, file.median);
    EXPECT_LE(c.repeats[0].fileMedian, c.repeats[0].straightMedian);

    // With no bent candidate the straight leaf is written: bendAngle 0 at every age.
    fit::CalibrationOptions straightOnly = choiceOptions();
    // An empty list of knot counts does not leave the choice empty, because the straight leaf
    // takes part without being listed.
    straightOnly.candidateKnotCounts.clear();
    const fit::Calibration flat = fit::calibrate(leaves, straightOnly);
    EXPECT_TRUE(flat.chosen.straight());
    for (float a : flat.law.angleDegrees) EXPECT_EQ(a, 0.0f);
    fit::LawModel model(flat.parameters);
    std::vector<float> bends;
    model.bendingAngles(30, 10.0, 4.0f, bends);
    // Exactly 0, not nearly: an angle of 0 must add no bend to any element, even after the file is
    // written and read back.
    for (float b : bends) EXPECT_EQ(b, 0.0f);
    for (const fit::LeafOutcome& l : flat.leaves)
        EXPECT_EQ(l.atHostAngle.errorPercent, l.straightAtHostAngle.errorPercent) << "leaf " << l.id;
}

TEST(ChoiceOnValidation, RepeatsAreTheSplitsOfTheNextSeedsEachChosenAndTestedAlone)
{
    const std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(knownLaw(), 16, 0.002);
    fit::CalibrationOptions options = choiceOptions();
    options.repeats = 3;
    const fit::Calibration c = fit::calibrate(leaves, options);
    ASSERT_EQ(c.repeats.size(), 3u);
    for (unsigned r = 0; r < 3; ++r) {
        fit::CalibrationOptions alone = choiceOptions();
        // Repeats 0, 1 and 2 use the seeds 1, 2 and 3. Running each seed by itself must give the
        // same choice and figures, which shows that no repeat leans on another's result.
        alone.law.seed = 1 + r;
        // at() throws if the single run reports no repeat, where [] would read past the end.
        const fit::RepeatFigures once = fit::calibrate(leaves, alone).repeats.at(0);
        EXPECT_EQ(c.repeats[r].seed, 1 + r);
        EXPECT_EQ(c.repeats[r].chosen, once.chosen) << "seed " << 1 + r;
        EXPECT_EQ(c.repeats[r].fileMedian, once.fileMedian) << "seed " << 1 + r;
        EXPECT_EQ(c.repeats[r].straightP90, once.straightP90) << "seed " << 1 + r;
    }
}

TEST(Calibration, AMonotoneTableNeverFallsWithAge)
{
    // Leaves that unbend as they age: the free table falls, the monotone one cannot.
    fit::LawValues falling = knownLaw();
    falling.knots = {0.0f, 4.0f, 8.0f};
    // The angle falls from 80 to 20 degrees and rises again to 60. A table that may not fall
    // cannot follow the first step, whatever the other entries do.
    falling.angleDegrees = {80.0f, 20.0f, 60.0f};
    falling.zoneLength = {0.4f, 0.2f, 0.3f};
    fit::CalibrationOptions options = roundTripOptions();
    options.law.knots = falling.knots;
    options.law.starts = 2;
    options.law.globalEvaluations = 800;
    options.law.localEvaluations = 300;
    const std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(falling, 12, 0.0);
    const fit::Calibration free = fit::calibrate(leaves, options);
    // Without this the test would be empty: if the free fit rose as well, the monotone one would
    // have had nothing to prevent.
    EXPECT_LT(free.law.angleDegrees[1], free.law.angleDegrees[0]);
    options.law.monotone = {"bendAngle", "bendZoneLength"};
    const fit::Calibration rising = fit::calibrate(leaves, options);
    for (std::size_t k = 1; k < rising.law.knots.size(); ++k) {
        // Equal neighbours are allowed. A level stretch is the nearest a rising table can come to
        // a falling one.
        EXPECT_GE(rising.law.angleDegrees[k], rising.law.angleDegrees[k - 1]) << "knot " << k;
        EXPECT_GE(rising.law.zoneLength[k], rising.law.zoneLength[k - 1]) << "knot " << k;
    }
    // The constraint must also survive in the written numbers: the file read back has the
    // objective the search reported.
    EXPECT_EQ(rising.fileObjective, rising.fit.objective);
    // Only tables the calibration fits can be held monotone; the name of another one is an error
    // and is not ignored.
    options.law.monotone = {"torsionAngle"};
    EXPECT_THROW(fit::calibrate(leaves, options), std::invalid_argument);
}

TEST(Calibration, FitsThatMeanNothingAreFlaggedOrRefused)
{
    fit::CalibrationOptions options = roundTripOptions();
    options.law.starts = 1;
    options.law.globalEvaluations = 200;
    options.law.localEvaluations = 100;
    std::vector<fit::MeasuredLeaf> onePlant = leavesFromLaw(knownLaw(), 6, 0.0);
    // leavesFromLaw spreads the six leaves over three plants. One shared name makes them a single
    // plant, the unit in which both the bootstrap and the hold-out work.
    for (fit::MeasuredLeaf& leaf : onePlant) leaf.plant = "only";
    auto warned = [](const fit::Calibration& c, const std::string& start) {
        for (const std::string& w : c.warnings) {
            // Only the start of a warning is compared, so the rest of its wording can change
            // without breaking the test.
            if (w.rfind(start, 0) == 0) return true;
        }
        return false;
    };
    // A bootstrap over one plant redraws the same leaves: no intervals of zero width, a warning.
    options.bootstrap = 4;
    const fit::Calibration boot = fit::calibrate(onePlant, options);
    EXPECT_TRUE(boot.intervals.empty());
    EXPECT_TRUE(warned(boot, "no bootstrap: ")) << ::testing::PrintToString(boot.warnings);
    // A hold-out of one plant keeps it for training and says so.
    options.bootstrap = 0;
    options.testFraction = 0.5;
    const fit::Calibration held = fit::calibrate(onePlant, options);
    // Holding out the only plant would leave nothing to fit, so the request for half is answered
    // with 0 test plants.
    EXPECT_EQ(held.testPlants, 0);
    EXPECT_TRUE(warned(held, "nothing held out: ")) << ::testing::PrintToString(held.warnings);

    // Coordinates whose squares overflow or vanish are refused, naming the leaf.
    for (double scale : {1e150, 1e-170}) {
        // At the small scale a length of 10 becomes 1e-169, whose square of 1e-338 lies below the
        // smallest double and turns into 0.
        std::vector<fit::MeasuredLeaf> scaled = leavesFromLaw(knownLaw(), 4, 0.0);
        for (fit::MeasuredLeaf& leaf : scaled) {
            for (fit::Point& p : leaf.points) p = {p.x * scale, p.y * scale};
        }
        EXPECT_THROW(fit::calibrate(scaled, roundTripOptions()), fit::DataError) << scale;
    }
    // Host ages past what the file's single-precision look-up takes are a bad option.
    fit::CalibrationOptions huge = roundTripOptions();
    // 5e37 x 8 = 4e38 is more than the largest float, about 3.4e38, so the oldest leaf's host age
    // could not even be stored.
    huge.ages = {5e37, 0.0, true};
    EXPECT_THROW(fit::calibrate(leavesFromLaw(knownLaw(), 4, 0.0), huge), std::invalid_argument);
    // Now the knots would come from the scaled ages. The oldest, 1.6e30, fits in a float, so this
    // case is refused for the limit on ages and not for overflow.
    huge.law.knots.clear();
    huge.knotCount = 2;
    huge.ages = {2e29, 0.0, true};  // 8 x 2e29 is past 1e30
    EXPECT_THROW(fit::calibrate(leavesFromLaw(knownLaw(), 4, 0.0), huge), std::invalid_argument);
}

}  // namespace
