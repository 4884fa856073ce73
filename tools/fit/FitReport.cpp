// The calibration's text report: data, search, fitted values, errors against the usual alternatives,
// insertion angles.
#include "tools/fit/FitReport.h"

#include "support/QuotedInput.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "support/NumberText.h"
#include "tools/fit/Angles.h"
#include "tools/fit/ErrorSummary.h"

using support::doubleText;
using support::floatText;

namespace fit {

namespace {

// Formats in fixed notation with the given number of decimals, so 2.346 with 1 decimal gives
// "2.3". snprintf bounds the write to the buffer: text longer than 63 characters is cut.
std::string fixed(double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// One table line under the "model, leaves, median, mean, p90" heading that printSet and
// printHeadline write themselves, so its widths and those headings have to change together. A name
// over 34 characters is not shortened by its field; it pushes the figures to the right.
std::string summaryRow(const std::string& name, const ErrorSummary& s)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "  %-34s %5d %8.2f %8.2f %8.2f\n", name.c_str(), s.count, s.median,
                  s.mean, s.p90);
    return buffer;
}

// Every row summarises the same set of leaves and differs only in the error its model's `measure`
// picks, so the rows can be compared with each other. `perLeaf` goes to comparedModels, which
// decides the rows.
void printSet(std::ostream& out, const Calibration& c, bool test, bool perLeaf)
{
    out << (test ? "held-out leaves" : "training leaves") << ": RMSE of point distances, % of leaf length\n";
    out << "  model                              leaves   median     mean      p90\n";
    for (const ComparedModel& m : comparedModels(perLeaf))
        out << summaryRow(m.title, summariseSet(c, test, m.measure));
}

void printHeadline(std::ostream& out, const Calibration& c)
{
    // One flag picks the set for the leaf count, the table and the verdict alike, so the three
    // cannot speak of different leaves.
    const bool test = countingSet(c);
    // Only the count of this summary is used. Index 0 needs comparedModels to return at least one
    // model.
    const ErrorSummary fitted = summariseSet(c, test, comparedModels(false)[0].measure);
    out << "pemlo-fit: " << (test ? "held-out" : "training") << " error, % of leaf length, over "
        << fitted.count
        << (test ? " held-out leaves"
                 : " training leaves (none held out: give --test-fraction for figures that count)")
        << "\n";
    out << "  model                              leaves   median     mean      p90\n";
    for (const ComparedModel& m : comparedModels(false))
        out << summaryRow(m.title, summariseSet(c, test, m.measure));
    out << verdict(c, test);
}

// Several plant columns are joined with "+", so "plot" and "tray" read 'plot+tray'. The rank
// column is left to printReport, which names it only when some leaf has a rank.
std::string columnsText(const MidribColumns& columns)
{
    std::string plant;
    for (const std::string& p : columns.plant) plant += (plant.empty() ? "" : "+") + p;
    return "leaf '" + columns.leaf + "', plant '" + plant + "', age '" + columns.age + "', x '" + columns.x +
           "', y '" + columns.y + "'";
}

}  // namespace

// Writes the headline error first, then the data, search and fitted values behind it, and the row
// of each leaf last. Fractional numbers are turned into text before they reach `out`, so its
// precision setting neither matters nor changes.
void printReport(std::ostream& out, const Calibration& c, const CalibrationOptions& options)
{
    const LawFitOptions& law = options.law;
    int training = 0;
    for (const LeafOutcome& l : c.leaves) training += l.test ? 0 : 1;
    printHeadline(out, c);
    out << "\n";
    if (!options.group.empty()) {
        out << "group: " << support::cutText(options.group) << " (one of " << options.groups
            << ", one file each)\n";
    }
    out << "columns: " << columnsText(options.columns);
    // A single leaf with a rank is enough to name the column here and to print the per-rank table
    // further down.
    bool ranked = false;
    for (const LeafOutcome& l : c.leaves) ranked = ranked || !l.rank.empty();
    if (ranked) out << ", rank '" << options.columns.rank << "'";
    out << "\n";
    // A set, so that a plant with several leaves counts once.
    std::set<std::string> plants;
    for (const LeafOutcome& l : c.leaves) plants.insert(l.plant);
    // Held-out leaves are the total less the training ones: with 10 leaves and 3 marked `test`, 7
    // train and 3 are held out.
    out << "counts: " << c.leaves.size() << " leaves on " << plants.size() << " plants; " << training
        << " for training on " << c.trainingPlants << " plants, "
        << c.leaves.size() - static_cast<std::size_t>(training) << " held out on " << c.testPlants
        << " plants\n";
    // With a scale of 2 and an offset of 5, a data age of 10 becomes a host age of 25.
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
        << ", insertion angle fitted per leaf\n";
    // This wording mirrors leafLoss and smoothnessPenalty and has to follow them. Two neighbouring
    // knots 10 degrees and 0.1 of zone length apart add 0.0305 + 0.01 = 0.0405, times the
    // smoothness factor. The scale is named only for soft-l1, since the squared loss ignores it.
    out << "objective: "
        << (law.loss == Loss::squared
                ? std::string("mean squared leaf error (%^2)")
                : "mean soft-l1 loss of the leaf errors (scale " + doubleText(law.lossScale) + " %)")
        << " + smoothness " << doubleText(law.smooth)
        << " x sum of squared differences between neighbouring knots (angles in radians, zone lengths in "
           "fractions)\n\n";

    // Counted from the results, not the options: fitLaw runs one start even when asked for none.
    const std::size_t starts = c.fit.startObjectives.size();
    out << "search: " << starts << " seeded starts (seed " << law.seed << "), each a global search";
    if (law.globalLeaves > 0) out << " (on at most " << law.globalLeaves << " of the leaves)";
    // The same test as `screening` in fitLaw. Of 8 starts with `polishedStarts` 3, the best 3 get
    // the whole polish; with 0 or 8, every start gets it.
    if (law.polishedStarts > 0 && static_cast<std::size_t>(law.polishedStarts) < starts) {
        out << " and a short polish, the best " << law.polishedStarts << " the whole local polish";
    } else {
        out << " then a local polish";
    }
    out << "; " << c.fit.evaluations << " evaluations in " << fixed(c.seconds, 1) << " s\n";
    // The objective includes the penalties, the mean squared error does not. The best start counts
    // itself among those within 1 %: for a best of 4.00, starts up to 4.04 count.
    out << "  best objective " << fixed(c.fit.objective, 4) << " (mean squared error "
        << fixed(c.fit.meanSquaredError, 4) << "), reached within 1 % by " << c.fit.startsReachingBest
        << " of " << c.fit.startObjectives.size() << " starts\n  objective of each start:";
    // In start order, not ranked. After screening, a start that was not chosen still shows its
    // objective from the short polish.
    for (double o : c.fit.startObjectives) out << ' ' << fixed(o, 4);
    out << "\n\n";

    out << "fitted values (as written into the file)\n";
    out << "  bendZoneCenter " << floatText(c.law.bendZoneCenter) << "\n  bendZoneShare "
        << floatText(c.law.bendZoneShare) << "\n  age      bendAngle (deg)   bendZoneLength\n";
    // Angle and zone length are read by the knot's index, so both tables need a value for every
    // knot.
    for (std::size_t k = 0; k < c.law.knots.size(); ++k) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "  %-8s %-17s %s\n", floatText(c.law.knots[k]).c_str(),
                      floatText(c.law.angleDegrees[k]).c_str(), floatText(c.law.zoneLength[k]).c_str());
        out << buffer;
    }
    if (!c.intervals.empty()) {
        out << "  bootstrap: " << options.bootstrap
            << " refits on the training plants drawn with replacement; 5-95 % "
            << "intervals (loose: wider than half the bound range, the data do not pin it)\n";
        for (const ValueInterval& v : c.intervals) {
            char buffer[200];
            // Four significant digits suit degrees and fractions in one column: 123.456 prints as
            // 123.5 and 0.12346 as 0.1235.
            std::snprintf(buffer, sizeof buffer, "    %-32s %10.4g   %10.4g to %-10.4g%s\n", v.name.c_str(),
                          v.value, v.low, v.high, v.loose ? "  loose" : "");
            out << buffer;
        }
    }
    // valuesOnBounds skips entries fixed by equal bounds, so they are not listed here. Its
    // tolerance grows with the bound: at 180 degrees, anything within 0.018 counts as on it.
    if (c.fit.onBounds.empty()) {
        out << "  no value sits on a bound\n";
    } else {
        for (const std::string& b : c.fit.onBounds) out << "  on a bound: " << b << '\n';
    }
    out << '\n';

    printSet(out, c, false, options.perLeaf);
    if (countingSet(c)) printSet(out, c, true, options.perLeaf);
    const bool counted = countingSet(c);
    out << "\nper age class (" << (counted ? "held-out" : "training")
        << " leaves, fitted file): leaves, median, mean, p90 error %; median insertion angle (deg)\n";
    const auto errors =
        summarisePerClass(c, counted, [](const LeafOutcome& l) { return l.fitted.errorPercent; });
    // Filled from training and held-out leaves alike, unlike `errors`, which covers one set. The
    // two are joined by class number, so both must group leaves by the same classes.
    std::map<int, std::vector<double>> insertions;
    for (const LeafOutcome& l : c.leaves)
        insertions[ageClass(l.age)].push_back(l.fitted.insertion * degreesPerRadian);
    for (const auto& [k, s] : errors) {
        char buffer[160];
        // The label takes a class to be one age unit wide: class 5 prints as "5 to 6". It has to
        // change if ageClass does.
        std::snprintf(buffer, sizeof buffer, "  age %3d to %3d  %5d %8.2f %8.2f %8.2f   %7.1f\n", k, k + 1,
                      s.count, s.median, s.mean, s.p90, summarise(insertions[k]).median);
        out << buffer;
    }
    out << "  (insertion angles over all leaves of the class: the host's plant sets them, not the file)\n\n";
    if (ranked) {
        out << "per rank (" << (counted ? "held-out" : "training")
            << " leaves, fitted file): leaves, median, mean, p90 error %\n";
        for (const auto& [rank, s] :
             summarisePerRank(c, counted, [](const LeafOutcome& l) { return l.fitted.errorPercent; })) {
            char buffer[160];
            std::snprintf(buffer, sizeof buffer, "  rank %-8s %5d %8.2f %8.2f %8.2f\n", rank.c_str(), s.count,
                          s.median, s.mean, s.p90);
            out << buffer;
        }
        out << "\n";
    }
    out << "the fitted file drawn by the host at each knot: largest turn of one element (deg)\n";
    for (const KnotShape& k : c.knotShapes) {
        // The mark compares with `foldDegrees`, not with the `maxElementTurnDegrees` that
        // foldPenalty uses during the fit. A turn exactly at the limit is not marked.
        out << "  age " << floatText(k.age) << ": " << fixed(k.largestTurnDegrees, 1)
            << (k.largestTurnDegrees > foldDegrees ? "  (a fold)" : "") << "\n";
    }
    out << "\n";

    out << "leaves: id, plant, age, set, insertion angle (deg), error % of the fitted file"
        << (options.perLeaf ? ", of the law fitted to the leaf alone" : "") << '\n';
    for (const LeafOutcome& l : c.leaves) {
        out << "  " << l.id << ' ' << l.plant << ' ' << floatText(l.age) << ' '
            << (l.test ? "test" : "training") << ' ' << fixed(l.fitted.insertion * degreesPerRadian, 1) << ' '
            << fixed(l.fitted.errorPercent, 2);
        // Guarded by the same option as the heading's last column, so that rows and heading keep
        // the same number of fields.
        if (options.perLeaf) out << ' ' << fixed(l.perLeaf.errorPercent, 2);
        out << '\n';
    }
}

}  // namespace fit
