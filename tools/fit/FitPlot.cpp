// The calibration drawn as SVG: measured against fitted midribs by age class, residuals, the fitted tables.
#include "tools/fit/FitPlot.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "support/NumberText.h"
#include "support/SvgPanel.h"
#include "tools/fit/LeafError.h"

using support::doubleText;
using support::floatText;
using support::rangeOf;
using support::svgEscaped;
using support::SvgPanel;

namespace fit {

namespace {

using Points = std::vector<std::pair<double, double>>;

// Builds one SVG page from top to bottom, with y as the running position: a midrib panel per age
// class, two panels of residuals, two of the fitted tables. plotSvg first reduces each leaf and
// its outcome to a LeafDrawing in units of leaf length, and the later sections look these up by
// leaf index, so the measured leaves and c.leaves must have the same order and length. The
// sections go into a stream of their own, because the page start needs the final height, which is
// known after the last section.
constexpr double pageWidth = 1200.0;
constexpr int columns = 4;
constexpr int leavesPerClass = 12;  // drawn in a class panel, the held-out ones first
const char* const measuredColour = "#888";
const char* const fittedColour = "#d62728";
const char* const trainingColour = "#1f77b4";
const char* const testColour = "#ff7f0e";

// Gives a polyline the pair form that SvgPanel::line takes. Both callers pass a scale of 1, since
// the drawings are already in leaf lengths.
Points asPoints(const Polyline& line, double scale)
{
    Points out;
    for (const Point& p : line) out.emplace_back(p.x * scale, p.y * scale);
    return out;
}

// Takes page coordinates, not a panel's data coordinates. Only s is escaped, so colour must
// already be fit for an attribute.
std::string text(double x, double y, const std::string& s, int size, const char* colour)
{
    return "<text x=\"" + doubleText(x) + "\" y=\"" + doubleText(y) + "\" font-size=\"" +
           std::to_string(size) + "\" fill=\"" + colour + "\">" + svgEscaped(s) + "</text>\n";
}

// Each leaf's fitted midrib, drawn from the insertion angle the host sets for its rank (or age class), and
// the distance at each compared point, in % of the leaf length.
struct LeafDrawing {
    Polyline measured;  // scaled to length 1
    Polyline fitted;
    std::vector<double> distances;
};

// Both midribs are divided by the measured leaf's length, so a fitted midrib of another length
// shows as such. prepared.samples stays in the data's unit and is divided where it is compared.
LeafDrawing drawLeaf(const MeasuredLeaf& leaf, const LeafOutcome& outcome)
{
    const PreparedLeaf prepared = prepareLeaf(leaf);
    LeafDrawing d;
    for (const Point& p : outcome.hostMidrib)
        d.fitted.push_back({p.x / prepared.length, p.y / prepared.length});
    for (const Point& p : leaf.points) d.measured.push_back({p.x / prepared.length, p.y / prepared.length});
    Polyline samples;
    sampleEqualSegments(d.fitted, comparedPoints, samples);
    for (int k = 0; k < comparedPoints; ++k) {
        const Point& a = samples[static_cast<std::size_t>(k)];
        const Point& b = prepared.samples[static_cast<std::size_t>(k)];
        // With a prepared length of 50, a measured sample at (25, 0) becomes (0.5, 0); a fitted
        // one at (0.5, 0.02) is then 2 % away.
        d.distances.push_back(100.0 * std::hypot(a.x - b.x / prepared.length, a.y - b.y / prepared.length));
    }
    return d;
}

}  // namespace

std::string plotSvg(const Calibration& c, const CalibrationOptions& options,
                    const std::vector<MeasuredLeaf>& leaves)
{
    std::vector<LeafDrawing> drawings;
    // Pairs by index: c.leaves[i] must be the outcome of leaves[i]. Every later use of drawings
    // relies on this order.
    for (std::size_t i = 0; i < leaves.size(); ++i) drawings.push_back(drawLeaf(leaves[i], c.leaves[i]));

    std::ostringstream body;
    double y = 30.0;
    body << text(20, y,
                 "pemlo-fit: measured (grey) and fitted (red, drawn as the host draws it from the insertion "
                 "angle of its rank or age class) midribs by age class, "
                 "scaled to length 1" +
                     (options.group.empty() ? std::string() : "; group " + options.group),
                 14, "#222");
    y += 15.0;

    // Midribs by age class.
    std::map<int, std::vector<std::size_t>> byClass;
    // Holds indices, which serve both c.leaves and drawings; the map's order puts the youngest
    // class in the first panel.
    for (std::size_t i = 0; i < c.leaves.size(); ++i) byClass[ageClass(c.leaves[i].age)].push_back(i);
    const double cell = (pageWidth - 40.0) / columns;
    int n = 0;
    for (auto& [k, members] : byClass) {
        // With the held-out leaves in front, the limit per panel drops training leaves first. The
        // sort is stable, so leaves of one set keep their order and the same input gives the same
        // drawing.
        std::stable_sort(members.begin(), members.end(),
                         [&](std::size_t a, std::size_t b) { return c.leaves[a].test && !c.leaves[b].test; });
        // Panels fill rows of four. Cells are 290 wide, so for n = 5 the column is 1 and left is
        // 20 + 290 + 40 = 350, while top lies one row, 310, further down.
        const double left = 20.0 + (n % columns) * cell + 40.0;
        const double top = y + (n / columns) * (cell + 20.0) + 25.0;
        // The whole of every midrib drawn, hanging ones included, at one scale on both axes.
        double xLow = -0.05, xHigh = 1.05, yLow = -0.05, yHigh = 1.05;
        // The same limit as in the drawing loop below, so leaves that are left out don't stretch
        // the axes.
        for (std::size_t m = 0; m < members.size() && m < static_cast<std::size_t>(leavesPerClass); ++m) {
            for (const Polyline* line : {&drawings[members[m]].measured, &drawings[members[m]].fitted}) {
                for (const Point& p : *line) {
                    xLow = std::min(xLow, p.x - 0.05);
                    xHigh = std::max(xHigh, p.x + 0.05);
                    yLow = std::min(yLow, p.y - 0.05);
                    yHigh = std::max(yHigh, p.y + 0.05);
                }
            }
        }
        // The panel is square, so equal spans give equal scales. The shorter axis grows, x to the
        // right and y downward: x from -0.05 to 1.05 beside y from -0.75 to 1.05 has a span of
        // 1.8, and xHigh becomes 1.75.
        const double span = std::max(xHigh - xLow, yHigh - yLow);
        xHigh = xLow + span;
        yLow = yHigh - span;
        SvgPanel panel(left, top, cell - 60.0, cell - 60.0, {xLow, xHigh}, {yLow, yHigh},
                       "age " + std::to_string(k) + " to " + std::to_string(k + 1) + " (" +
                           std::to_string(members.size()) + " leaves)",
                       "x / leaf length", "y / leaf length");
        body << panel.axes();
        for (std::size_t m = 0; m < members.size() && m < static_cast<std::size_t>(leavesPerClass); ++m) {
            const LeafDrawing& d = drawings[members[m]];
            body << panel.line(asPoints(d.measured, 1.0), measuredColour, 1.2);
            body << panel.line(asPoints(d.fitted, 1.0), fittedColour, 1.2,
                               c.leaves[members[m]].test ? "" : "4,2");
        }
        ++n;
    }
    // Rounds the rows up: 5 classes give (5 + 3) / 4 = 2 rows, so y moves by 2 x 310 + 10 = 630.
    y += ((n + columns - 1) / columns) * (cell + 20.0) + 10.0;
    body << text(20, y,
                 "solid red: held-out leaves; dashed red: training leaves; at most " +
                     std::to_string(leavesPerClass) + " leaves per class, held-out ones first",
                 11, "#555");
    y += 20.0;

    // Residuals by age and by position along the leaf.
    const double half = (pageWidth - 40.0) / 2.0;
    std::vector<double> ages, errors;
    for (const LeafOutcome& l : c.leaves) {
        ages.push_back(l.age);  // the data's
        errors.push_back(l.fitted.errorPercent);
    }
    // Brings zero into the axis range. It is no leaf's error: the markers are drawn from c.leaves.
    errors.push_back(0.0);
    SvgPanel byAge(70.0, y + 25.0, half - 90.0, 260.0, rangeOf(ages, 0.05), rangeOf(errors, 0.05),
                   "leaf error against age (blue: training, orange: held out)", "data age",
                   "RMSE, % of leaf length");
    body << byAge.axes();
    for (const LeafOutcome& l : c.leaves)
        body << byAge.marker(l.age, l.fitted.errorPercent, l.test ? testColour : trainingColour);

    std::vector<double> fractions, means;
    // Runs from 0 at the first compared point to 1 at the last; the cast keeps the division from
    // being done in integers.
    for (int k = 0; k < comparedPoints; ++k)
        fractions.push_back(static_cast<double>(k) / (comparedPoints - 1));
    Points meanTraining, meanTest;
    for (bool test : {false, true}) {
        for (int k = 0; k < comparedPoints; ++k) {
            double sum = 0.0;
            int count = 0;
            for (std::size_t i = 0; i < c.leaves.size(); ++i) {
                if (c.leaves[i].test != test) continue;
                sum += drawings[i].distances[static_cast<std::size_t>(k)];
                ++count;
            }
            // A set without leaves adds no points and leaves its curve empty, instead of dividing
            // by zero.
            if (count == 0) continue;
            (test ? meanTest : meanTraining)
                .emplace_back(fractions[static_cast<std::size_t>(k)], sum / count);
            means.push_back(sum / count);
        }
    }
    means.push_back(0.0);
    SvgPanel byPosition(half + 70.0, y + 25.0, half - 90.0, 260.0, {0.0, 1.0}, rangeOf(means, 0.05),
                        "mean distance along the leaf (blue: training, orange: held out)",
                        "fraction of leaf length", "distance, % of leaf length");
    body << byPosition.axes() << byPosition.line(meanTraining, trainingColour, 1.8)
         << byPosition.line(meanTest, testColour, 1.8);
    y += 340.0;

    // The fitted tables.
    const LawValues& law = c.law;
    std::vector<double> knotAges(law.knots.begin(), law.knots.end());
    std::vector<double> angles(law.angleDegrees.begin(), law.angleDegrees.end());
    std::vector<double> zones(law.zoneLength.begin(), law.zoneLength.end());
    // Zero goes into these copies to widen the axes; the curves are drawn from the law's own
    // vectors.
    angles.push_back(0.0);
    zones.push_back(0.0);
    // Points at the law's vectors and the local ranges, which outlive the loop below.
    struct Table {
        const char* title;
        const std::vector<float>* values;
        const std::vector<double>* range;
        const char* unit;
    };
    const Table tables[] = {
        {"bendAngle at its knots", &law.angleDegrees, &angles, "degrees"},
        {"bendZoneLength at its knots", &law.zoneLength, &zones, "fraction of leaf length"}};
    for (int t = 0; t < 2; ++t) {
        SvgPanel panel(70.0 + t * half, y + 25.0, half - 90.0, 220.0, rangeOf(knotAges, 0.1),
                       rangeOf(*tables[t].range, 0.08), tables[t].title,
                       options.ages.given ? "host age" : "age (the data's unit)", tables[t].unit);
        Points curve;
        // The values are indexed by knot, so each table must hold at least as many entries as
        // there are knots.
        for (std::size_t k = 0; k < law.knots.size(); ++k)
            curve.emplace_back(law.knots[k], (*tables[t].values)[k]);
        body << panel.axes() << panel.line(curve, "#222", 1.5);
        for (const auto& p : curve) body << panel.marker(p.first, p.second, "#222");
    }
    y += 290.0;
    body << text(20, y,
                 "bendZoneCenter " + floatText(law.bendZoneCenter) + ", bendZoneShare " +
                     floatText(law.bendZoneShare) + "; ages outside the knots take the end values",
                 12, "#222");
    y += 25.0;

    // y has now passed the last section and serves as the page height.
    std::ostringstream svg;
    support::writeSvgPageStart(svg, pageWidth, y, "sans-serif", "#fafafa");
    svg << body.str() << support::svgPageEnd;
    return svg.str();
}

}  // namespace fit
