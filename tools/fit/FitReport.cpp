// The calibration's text report: data, search, fitted values, errors against the usual alternatives,
// insertion angles.
#include "tools/fit/FitReport.h"

#include "support/QuotedInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "support/NumberText.h"
#include "tools/fit/Angles.h"
#include "tools/fit/ErrorSummary.h"
#include "tools/fit/FittedCanopy.h"
#include "tools/fit/HostInsertion.h"

using support::doubleText;
using support::floatText;

namespace fit {

namespace {

// Writes a finished calibration as text, the conclusion first and the evidence after it.
// printReport starts with the headline and the optional canopy lines, then goes through data,
// objective, choice of candidate, search, fitted values, error tables and insertion angles down to
// a line per leaf. The headline and the detailed tables both ask countingSet which leaves count,
// held-out or training, so they speak of the same set. Nothing in the calibration is changed;
// summaries are worked out from its leaves while printing. Table rows are formatted with snprintf
// into fixed buffers, which cuts a row that is too long instead of overrunning.
std::string fixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// The widths match the heading lines that printSet and printHeadline write, so change them
// together. A name is padded to 34 characters but not cut: a longer one pushes its figures to the
// right.
std::string summaryRow(const std::string& name, const ErrorSummary& s)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "  %-34s %5d %8.2f %8.2f %8.2f\n", name.c_str(), s.count, s.median,
                  s.mean, s.p90);
    return buffer;
}

// Prints one set, held-out or training, with the models at the host's angles first and the
// comparison models after them. perLeaf goes on to comparedModels and so decides which of those
// rows appear.
void printSet(std::ostream& out, const Calibration& c, bool test, bool perLeaf)
{
    out << (test ? "held-out leaves" : "training leaves") << ": RMSE of point distances, % of leaf length\n";
    out << "  model                              leaves   median     mean      p90\n";
    for (const ComparedModel& m : hostModels()) out << summaryRow(m.title, summariseSet(c, test, m.measure));
    for (const ComparedModel& m : comparedModels(perLeaf))
        out << summaryRow(m.title, summariseSet(c, test, m.measure));
}

// States the result on the set that counts, then what was written and why. When training leaves
// have to serve, the sentence says so and gives the reason: holdOutAsked tells a hold-out that was
// asked for but had no second plant from one that was not asked for.
void printHeadline(std::ostream& out, const Calibration& c)
{
    const bool test = countingSet(c);
    // Needed for its count alone; the loop below prints this model's figures with the others.
    // hostModels must therefore hold at least one model.
    const ErrorSummary fitted = summariseSet(c, test, hostModels()[0].measure);
    out << "pemlo-fit: " << (test ? "held-out" : "training") << " error, % of leaf length, over "
        << fitted.count
        << (test ? " held-out leaves"
            : c.holdOutAsked
                ? " training leaves (none held out: one plant only, see the warnings)"
                : " training leaves (none held out: give --test-fraction for figures that count)")
        << ", each drawn from the insertion angle the host sets for its "
        << (c.anglesByRank ? "rank" : "age class") << " (fitted on the training leaves)\n";
    out << "  model                              leaves   median     mean      p90\n";
    for (const ComparedModel& m : hostModels()) out << summaryRow(m.title, summariseSet(c, test, m.measure));
    out << verdict(c, test, hostModels());
    out << "shape only: each leaf at its own best insertion angle over the whole turn, which no host sets\n";
    for (const ComparedModel& m : comparedModels(false))
        out << summaryRow(m.title, summariseSet(c, test, m.measure));
    out << "written: "
        << (c.chosen.straight() ? "a straight leaf (bendAngle 0 at every age)" : c.chosen.name());
    // Without validation there are no scores to explain, and the line ends after the name of what
    // was written.
    if (c.validationFolds > 0) {
        const CandidateScore* chosen = nullptr;
        const CandidateScore* bestBent = nullptr;  // of the least score among the bent ones not written
        // Finds the written candidate by name and the best bent one among the rest. Candidates
        // that could not be fitted are passed over, and the strict comparison keeps the first of
        // two equal scores. Either pointer may stay null, so both are tested before use.
        for (const CandidateScore& s : c.candidates) {
            if (!s.fitted) continue;
            if (s.candidate.name() == c.chosen.name()) {
                chosen = &s;
            } else if (!s.candidate.straight() && (bestBent == nullptr || s.score < bestBent->score)) {
                bestBent = &s;
            }
        }
        out << ", the best of " << c.candidates.size() << " candidates on " << c.validationFolds
            << " validation folds of the training plants (a bent one only when at least as good as the "
               "straight leaf at the median, the mean and the p90)";
        if (chosen != nullptr) out << ": score " << fixed(chosen->score, 3);
        if (bestBent != nullptr) {
            // A lower score does not suffice to be written, as a bent candidate must also match
            // the straight leaf at all three figures. Take a straight leaf at 5.0 / 6.0 / 10.0 and
            // a chosen bent one at 4.8 / 5.8 / 9.7, score 6.767. Another at 4.0 / 5.0 / 11.0
            // scores 6.667, which is lower, yet its p90 of 11.0 is above 10.0, so the text names
            // it and says where it is worse.
            const bool lower = chosen != nullptr && bestBent->score < chosen->score;
            out << (c.chosen.straight() ? "; the best bent candidate, "
                    : lower             ? "; a bent candidate of a lower score, "
                                        : "; the next bent candidate, ")
                << bestBent->candidate.name() << ", scores " << fixed(bestBent->score, 3)
                << (bestBent->eligible ? "" : " but is worse than the straight leaf at the ");
            if (!bestBent->eligible && chosen != nullptr) {
                // The straight leaf's own row is the yardstick for the words that end the sentence
                // begun above.
                const CandidateScore* straight = nullptr;
                for (const CandidateScore& s : c.candidates) {
                    if (s.fitted && s.candidate.straight()) straight = &s;
                }
                std::string worse;
                if (straight != nullptr) {
                    // Strictly greater, so a tie does not count as worse, in line with the rule of
                    // being at least as good.
                    if (bestBent->median > straight->median) worse += "median";
                    // The comma is added only after an earlier word: worse at the median and the
                    // p90 reads "median, p90".
                    if (bestBent->mean > straight->mean)
                        worse += std::string(worse.empty() ? "" : ", ") + "mean";
                    if (bestBent->p90 > straight->p90)
                        worse += std::string(worse.empty() ? "" : ", ") + "p90";
                }
                out << worse;
            }
        }
        if (c.chosen.straight()) out << "; so a straight leaf is written";
    }
    out << "\n";
    if (!c.fit.onBounds.empty()) {
        out << "on a bound:";
        for (std::size_t i = 0; i < c.fit.onBounds.size(); ++i)
            out << (i == 0 ? " " : "; ") << c.fit.onBounds[i];
        out << "\n";
    }
    // A single split has no spread to show. More than one also ensures that front and back below
    // have something to return.
    if (c.repeats.size() > 1) {
        std::vector<double> fm, fmean, fp, sm, smean, sp;
        for (const RepeatFigures& r : c.repeats) {
            // Six lists, one per printed range, filled in step from the repeats.
            fm.push_back(r.fileMedian), fmean.push_back(r.fileMean), fp.push_back(r.fileP90);
            sm.push_back(r.straightMedian), smean.push_back(r.straightMean), sp.push_back(r.straightP90);
        }
        // Takes its list by value and sorts the copy. Figures of 4.2, 3.9 and 5.1 give "3.90 to
        // 5.10". Each range is taken on its own, so the lowest median and the lowest p90 may come
        // from different splits.
        auto range = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return fixed(v.front(), 2) + " to " + fixed(v.back(), 2);
        };
        // The seeds are those of the first and last repeat as stored; they are not sorted here.
        out << "over " << c.repeats.size() << " splits (seeds " << c.repeats.front().seed << " to "
            << c.repeats.back().seed << "), held-out median / mean / p90 at the host's angles: written file "
            << range(fm) << " / " << range(fmean) << " / " << range(fp) << ", straight leaf " << range(sm)
            << " / " << range(smean) << " / " << range(sp) << "\n";
    }
}

// A plant may be identified by several columns together; their names are joined with a plus sign,
// so plot and plant read "plot+plant".
std::string columnsText(const MidribColumns& columns)
{
    std::string plant;
    for (const std::string& p : columns.plant) plant += (plant.empty() ? "" : "+") + p;
    return "leaf '" + columns.leaf + "', plant '" + plant + "', age '" + columns.age + "', x '" + columns.x +
           "', y '" + columns.y + "'";
}

}  // namespace

// The order of the sections matters to a reader: the headline comes before all else, and the grown
// stand follows it when canopy is not null. Details that depend on an option or on the data, such
// as ranks, intervals and candidates, are left out when there is nothing to show.
void printReport(std::ostream& out, const Calibration& c, const CalibrationOptions& options,
                 const FittedCanopy* canopy)
{
    const LawFitOptions& law = options.law;
    int training = 0;
    // Counts the leaves that are not held out; the held-out number below is the rest, so the two
    // always add up to all leaves.
    for (const LeafOutcome& l : c.leaves) training += l.test ? 0 : 1;
    printHeadline(out, c);
    if (canopy != nullptr) printFittedCanopy(out, *canopy);
    out << "\n";
    if (!options.group.empty()) {
        out << "group: " << support::cutText(options.group) << " (one of " << options.groups
            << ", one file each)\n";
    }
    out << "columns: " << columnsText(options.columns);
    // One leaf with a rank is enough to name the rank column here and to print the table per rank
    // further down.
    bool ranked = false;
    for (const LeafOutcome& l : c.leaves) ranked = ranked || !l.rank.empty();
    if (ranked) out << ", rank '" << options.columns.rank << "'";
    out << "\n";
    // A set, because a plant usually has several leaves and must be counted once.
    std::set<std::string> plants;
    for (const LeafOutcome& l : c.leaves) plants.insert(l.plant);
    out << "counts: " << c.leaves.size() << " leaves on " << plants.size() << " plants; " << training
        << " for training on " << c.trainingPlants << " plants, "
        << c.leaves.size() - static_cast<std::size_t>(training) << " held out on " << c.testPlants
        << " plants\n";
    // With a scale of 2 and an offset of 1, a data age of 3 is host age 7. Without a mapping the
    // knots keep the data's unit, so the report must say which of the two holds before any knot is
    // printed.
    if (options.ages.given) {
        out << "ages: the knots are host ages (the host clock's unit) = " << doubleText(options.ages.scale)
            << " x data age (column '" << options.columns.age << "') + " << doubleText(options.ages.offset)
            << "\n";
    } else {
        out << "ages: no mapping given, so the knots are in the data's own age unit (column '"
            << options.columns.age
            << "'); the plug-in reads them on the host's clock: give --age-scale and --age-offset\n";
    }
    for (const std::string& w : c.warnings) out << "warning: " << w << "\n";
    out << "\n";
    out << "model: " << law.elements << " elements per leaf, drawn as the " << drawingName(law.drawing)
        << (law.drawing == Drawing::host ? " does (each element turned toward the downward vertical)"
                                         : " sum of the element angles")
        << ", the insertion angle fitted per leaf in the search\n";
    // The unit follows the loss: squared errors are in %^2, while soft-l1 carries a scale in %.
    // Objectives from runs with different losses or smoothness are therefore not comparable.
    out << "objective: "
        << (law.loss == Loss::squared
                ? std::string("mean squared leaf error (%^2)")
                : "mean soft-l1 loss of the leaf errors (scale " + doubleText(law.lossScale) + " %)")
        << " + smoothness " << doubleText(law.smooth)
        << " x sum of squared differences between neighbouring knots (angles in radians, zone lengths in "
           "fractions)\n\n";

    // Lists the candidates in stored order, not by score. One that could not be fitted on some
    // fold keeps its row, with the reason in place of figures.
    if (!c.candidates.empty()) {
        out << "choice on validation: the training plants in " << c.validationFolds
            << " folds, each candidate fitted on the others and scored on each fold's leaves at the host's "
               "angles fitted on the others; score = (median + mean + p90) / 3, % of leaf length; the "
               "written one has the least score of those at least as good as the straight leaf at all "
               "three\n";
        out << "  candidate                              median     mean      p90    score\n";
        for (const CandidateScore& s : c.candidates) {
            char buffer[200];
            if (s.fitted) {
                // The mark for the written candidate is decided first, by name; of the others,
                // those that are not eligible are marked. A row of 4.2, 5.1 and 9.0 has the score
                // 18.3 / 3 = 6.1.
                std::snprintf(buffer, sizeof buffer, "  %-36s %8.2f %8.2f %8.2f %8.3f%s\n",
                              s.candidate.name().c_str(), s.median, s.mean, s.p90, s.score,
                              s.candidate.name() == c.chosen.name() ? "  chosen"
                              : s.eligible                          ? ""
                                                                    : "  worse than straight");
            } else {
                std::snprintf(buffer, sizeof buffer, "  %-36s (ages too close for its knots on a fold)\n",
                              s.candidate.name().c_str());
            }
            out << buffer;
        }
        out << "\n";
    }
    const std::size_t starts = c.fit.startObjectives.size();
    // A straight leaf has no bend to search for, so there are no starts, evaluations or objectives
    // to report.
    if (c.chosen.straight()) {
        out << "search: none, the straight leaf is written\n\n";
    } else {
        out << "search: " << starts << " seeded starts (seed " << law.seed << "), each a global search";
        if (law.globalLeaves > 0) out << " (on at most " << law.globalLeaves << " of the leaves)";
        // The whole polish goes to some starts only when the limit is positive and below their
        // number: 3 of 8 prints the short form, while 0, or 8 of 8, means that all are polished.
        // Testing for a positive value first keeps a negative one from turning into a huge
        // unsigned number in the cast.
        if (law.polishedStarts > 0 && static_cast<std::size_t>(law.polishedStarts) < starts) {
            out << " and a short polish, the best " << law.polishedStarts << " the whole local polish";
        } else {
            out << " then a local polish";
        }
        out << "; " << c.fit.evaluations << " evaluations in " << fixed(c.seconds, 1) << " s\n";
        // The objective includes the chosen loss and the smoothness term; the mean squared error
        // beside it leaves the smoothness out. How many starts came within 1 % shows whether the
        // search keeps finding the same minimum.
        out << "  best objective " << fixed(c.fit.objective, 4) << " (mean squared error "
            << fixed(c.fit.meanSquaredError, 4) << "), reached within 1 % by " << c.fit.startsReachingBest
            << " of " << c.fit.startObjectives.size() << " starts\n  objective of each start:";
        for (double o : c.fit.startObjectives) out << ' ' << fixed(o, 4);
        // Evaluated from the file's own values, so a gap to the best objective above shows what
        // writing them out has changed.
        out << "\n  objective of the written file, read back: " << fixed(c.fileObjective, 4) << "\n\n";
    }

    out << "fitted values (as written into the file, to the float)\n";
    out << "  bendZoneCenter " << floatText(c.law.bendZoneCenter) << "\n  bendZoneShare "
        << floatText(c.law.bendZoneShare) << "\n  age      bendAngle (deg)   bendZoneLength\n";
    // The three vectors are read in step, one entry per knot. The values pass through floatText,
    // not through fixed, which would round them to a set number of decimals.
    for (std::size_t k = 0; k < c.law.knots.size(); ++k) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "  %-8s %-17s %s\n", floatText(c.law.knots[k]).c_str(),
                      floatText(c.law.angleDegrees[k]).c_str(), floatText(c.law.zoneLength[k]).c_str());
        out << buffer;
    }
    if (!c.intervals.empty()) {
        out << "  bootstrap: " << options.bootstrap
            << " refits on the training plants drawn with replacement; 5-95 % "
            << "intervals (loose: wider than half the bound range, the data do not pin it; OUTSIDE: the "
               "fit's own "
               "value lies outside its refits' interval)\n";
        // An interval that misses the fit's own value is marked as such even if it is also loose,
        // as that is the stronger warning.
        for (const ValueInterval& v : c.intervals) {
            char buffer[200];
            std::snprintf(buffer, sizeof buffer, "    %-32s %10.4g   %10.4g to %-10.4g%s\n", v.name.c_str(),
                          v.value, v.low, v.high,
                          v.outside ? "  OUTSIDE its interval"
                          : v.loose ? "  loose"
                                    : "");
            out << buffer;
        }
    }
    if (c.fit.onBounds.empty()) {
        out << "  no value sits on a bound\n";
    } else {
        for (const std::string& b : c.fit.onBounds) out << "  on a bound: " << b << '\n';
    }
    out << '\n';

    // The training table is always printed, so that the held-out errors below it can be set
    // against it to see overfitting.
    printSet(out, c, false, options.perLeaf);
    if (countingSet(c)) printSet(out, c, true, options.perLeaf);
    const bool counted = countingSet(c);
    out << "\ninsertion angles the host sets, degrees from the axis (the plant file's leaf.insertion_angle"
        << (c.anglesByRank ? ", by rank; --plant-out writes them"
                           : "; by the data's age class, as there is no rank")
        << "), fitted on the training leaves: " << (c.anglesByRank ? "rank" : "age class")
        << ", written file, straight leaf\n";
    // Both maps share their keys, the rank or age class. The straight leaf has angles of its own,
    // since the best insertion for a leaf without a bend differs from that for a bent one. A group
    // that its map lacks prints 0.00.
    for (const auto& [group, degrees] : c.hostAxisDegrees) {
        const auto straight = c.straightAxisDegrees.find(group);
        out << "  " << group << ": " << fixed(degrees, 2) << "  "
            << fixed(straight == c.straightAxisDegrees.end() ? 0.0 : straight->second, 2) << "\n";
    }
    out << "\nper age class (" << (counted ? "held-out" : "training")
        << " leaves, written file at the host's angle): leaves, median, mean, p90 error %; median of the "
           "leaves' own best insertion angles, degrees from the axis\n";
    // Uses the error at the host's angle, as in the headline, and not the error at the leaf's own
    // best angle, which is smaller or equal for a best fit.
    const auto errors =
        summarisePerClass(c, counted, [](const LeafOutcome& l) { return l.atHostAngle.errorPercent; });
    // Keyed by ageClass, the number the rows below look up with k. Insertions are stored as
    // elevations and converted to degrees from the axis, the form in which the plant file holds
    // them.
    std::map<int, std::vector<double>> insertions;
    for (const LeafOutcome& l : c.leaves)
        insertions[ageClass(l.age)].push_back(axisDegreesFromElevation(l.fitted.insertion));
    // The label spells out the class's width of one age unit: class 3 prints as "3 to 4".
    for (const auto& [k, s] : errors) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "  age %3d to %3d  %5d %8.2f %8.2f %8.2f   %7.1f\n", k, k + 1,
                      s.count, s.median, s.mean, s.p90, summarise(insertions[k]).median);
        out << buffer;
    }
    out << "\n";
    if (ranked) {
        out << "per rank (" << (counted ? "held-out" : "training")
            << " leaves, written file at the host's angle): leaves, median, mean, p90 error %\n";
        // The same figures as per age class, grouped by the rank's text.
        for (const auto& [rank, s] :
             summarisePerRank(c, counted, [](const LeafOutcome& l) { return l.atHostAngle.errorPercent; })) {
            char buffer[160];
            std::snprintf(buffer, sizeof buffer, "  rank %-8s %5d %8.2f %8.2f %8.2f\n", rank.c_str(), s.count,
                          s.median, s.mean, s.p90);
            out << buffer;
        }
        out << "\n";
    }
    out << "the fitted file drawn by the host at each knot: largest turn of one element (deg)\n";
    // The comparison is strict, so a turn of exactly foldDegrees is not called a fold.
    for (const KnotShape& k : c.knotShapes) {
        out << "  age " << floatText(k.age) << ": " << fixed(k.largestTurnDegrees, 1)
            << (k.largestTurnDegrees > foldDegrees ? "  (a fold)" : "") << "\n";
    }
    // Ages between the knots are examined as well, because the shape there comes from values
    // between two knots and its largest turn need not fall on a knot.
    out << "  largest at any age, the knots and " << foldAgesBetweenKnots
        << " ages between each two: " << fixed(c.largestTurnDegrees, 2) << " at age "
        << floatText(c.largestTurnAge) << (c.largestTurnDegrees > foldDegrees ? "  (a fold)" : "") << "\n\n";

    out << "leaves: id, plant, age, set, the host's insertion angle (degrees from the axis), error % of the "
           "written file there; the leaf's own best angle (degrees from the axis), error % there"
        << (options.perLeaf ? "; error % of the law fitted to the leaf alone" : "") << '\n';
    // The fields follow the heading above in order. Two angles and errors stand side by side: at
    // the host's angle, which is what a simulation would draw, and at the leaf's own best one. A
    // large gap between them points to the insertion angle, not the bend. The last column appears
    // under the same option as its words in the heading.
    for (const LeafOutcome& l : c.leaves) {
        out << "  " << l.id << ' ' << l.plant << ' ' << floatText(l.age) << ' '
            << (l.test ? "test" : "training") << ' '
            << fixed(axisDegreesFromElevation(l.atHostAngle.insertion), 2) << ' '
            << fixed(l.atHostAngle.errorPercent, 2) << ' '
            << fixed(axisDegreesFromElevation(l.fitted.insertion), 1) << ' '
            << fixed(l.fitted.errorPercent, 2);
        if (options.perLeaf) out << ' ' << fixed(l.perLeaf.errorPercent, 2);
        out << '\n';
    }
}

}  // namespace fit
