// The checker's plot: the five tables against age, the laws along the axis, the midrib and the shrink factor.
#include "tools/check/Plot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "model/HostMidrib.h"
#include "support/NumberText.h"
#include "support/SvgPanel.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/EntryNotes.h"

namespace check {

using support::AxisRange;
using support::doubleText;
using support::floatText;
using support::rangeOf;
using support::svgEscaped;
using support::SvgPanel;

namespace {

using Points = std::vector<std::pair<double, double>>;

using model::degreesPerRadian;
// The rate curves and the midrib share this cut, and the note under the charts prints it.
constexpr int elementsAlongAxis = 500;
constexpr double pageWidth = 1290.0;

const char* const ageColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                  "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};

// The colours repeat after eight: the ninth age (index 8) takes 8 % 8 = 0, the first colour again.
// Legend and charts colour by position in `ages`, so each must be given the same list in the same
// order.
const char* ageColour(std::size_t i)
{
    return ageColours[i % (sizeof ageColours / sizeof ageColours[0])];
}

// A chart this wide shows no more breakpoints than this; a longer table is sampled.
constexpr std::size_t mostBreakpointsShown = 400;

// Evenly spread values across a range, with extra ones at and just above each
// breakpoint (or each of an even choice of them) so that steps and kinks show
// where they are. Sorted, and as many for any size of table.
std::vector<double> samples(const AxisRange& range, const std::vector<double>& breakpoints, int count)
{
    std::vector<double> out;
    // Both ends are included, which makes `count` + 1 values.
    for (int i = 0; i <= count; ++i) out.push_back(range.low + (range.high - range.low) * i / count);
    // The added 1 keeps the step from being 0 for a short table, which would loop forever. A table
    // of 1000 breakpoints gets 1000 / 400 + 1 = 3, so 334 of them are taken.
    const std::size_t step = breakpoints.size() / mostBreakpointsShown + 1;
    for (std::size_t k = 0; k < breakpoints.size(); k += step) {
        // Table ages are floats, so the neighbour must be the next float, not the next double,
        // which would round back to the breakpoint in the look-up. At 12 it is about 12.00000095,
        // where the value just past a step already shows.
        const float at = static_cast<float>(breakpoints[k]);
        out.push_back(at);
        out.push_back(std::nextafter(at, std::numeric_limits<float>::infinity()));
    }
    // `lookUpAscending` depends on this order: its search only moves forward.
    std::sort(out.begin(), out.end());
    return out;
}

// `showAges` asks for the dashed lines at the drawn ages. They belong on the leaf tables, which
// are read at the axis age.
struct TablePanel {
    int entry;
    bool showAges;
};

std::string tableChart(const CheckedFile& file, const TablePanel& t, double left, double top, double width,
                       double height, const std::vector<float>& ages)
{
    const ParameterEntry& entry = parameterEntry(t.entry);
    // The entry's member pointer picks the table out of the parameters, so one function serves all
    // five charts. `file.plugin` must be set.
    const Pemloparameter& table = (*file.plugin).*entry.tableField;
    const std::vector<couple>& points = table.points;
    // Angle tables hold radians and are shown in degrees. The factor must be applied alike to the
    // points, the curve and the markers, or they would drift apart.
    const double toShown = entry.angles ? degreesPerRadian : 1.0;
    std::vector<double> xs;
    std::vector<double> ys;
    for (const couple& c : points) {
        xs.push_back(c.x);
        ys.push_back(c.y * toShown);
    }
    const AxisRange xRange = rangeOf(xs, 0.12);
    Points curve;
    // An empty table has nothing to look up. It keeps its axes, and a note takes the place of the
    // curve.
    if (!points.empty()) {
        const std::vector<double> at = samples(xRange, xs, 400);
        const std::vector<double> values = lookUpAscending(table, at);
        for (std::size_t i = 0; i < at.size(); ++i) {
            curve.emplace_back(at[i], values[i] * toShown);
            // The looked-up values join the points in setting the vertical range, so the curve
            // fits even where it leaves the range of the points.
            ys.push_back(values[i] * toShown);
        }
    }
    const AxisRange yRange = rangeOf(ys, 0.1);
    SvgPanel panel(left, top, width, height, xRange, yRange, file.entryTitle(t.entry),
                   "axis age (clock units)", entryNotes(t.entry).unit);
    std::string svg = panel.axes();
    if (points.empty()) return svg + panel.note(0.5, 0.5, "empty table", "#c00");
    // SVG paints in document order, so the age lines go in first and the curve stays visible over
    // them.
    if (t.showAges) {
        for (std::size_t i = 0; i < ages.size(); ++i) svg += panel.verticalLine(ages[i], ageColour(i), "3,3");
    }
    svg += panel.line(curve, "#222", 1.5);
    // Markers would make the document grow with the table: 400 pairs are still marked, 401 get the
    // note instead.
    if (points.size() > mostBreakpointsShown) {
        return svg + panel.note(0.5, 0.08, std::to_string(points.size()) + " pairs: not marked one by one");
    }
    for (std::size_t i = 0; i < xs.size(); ++i) svg += panel.marker(xs[i], points[i].y * toShown, "#222");
    return svg;
}

// One law along an axis of length 1, as a rate per axis length, broken where the law fails.
struct AlongAxis {
    // Each part is an unbroken run of positions where the law gave a value. Drawn as separate
    // lines, the parts leave a gap where it failed instead of bridging it.
    std::vector<Points> rateParts;
    bool failed = false;
};

AlongAxis alongAxis(const model::Parameters& parameters, float age, bool bending)
{
    AlongAxis out;
    // Every position on the curve asks for the same age, so the parameters are frozen once, ahead
    // of the loop.
    const model::Parameters frozen = model::frozenAt(parameters, age);
    const float l = 1.0f / elementsAlongAxis;
    const float L = 1.0f;
    Points part;
    // Both ends are evaluated, so 500 elements give 501 positions from 0 to 1.
    for (int i = 0; i <= elementsAlongAxis; ++i) {
        // The position is multiplied out in double and rounded once. Adding `l` up in float would
        // let the error grow toward the tip.
        const float s = static_cast<float>(static_cast<double>(i) * static_cast<double>(l));
        try {
            const float angle =
                bending ? frozen.computeBending(0, s, l, L, age) : frozen.computeTorsion(0, s, l, L, age);
            // Dividing by the element's length makes the rate independent of the cut: 0.002
            // radians over a length of 0.002 is 1 radian, or about 57.3 degrees, per axis length.
            part.emplace_back(s, static_cast<double>(angle) / l * degreesPerRadian);
        } catch (const std::out_of_range&) {
            // A failure closes the current part, and the next position that succeeds starts a new
            // one. If the law fails everywhere, `rateParts` stays empty and only `failed` tells of
            // it.
            out.failed = true;
            if (!part.empty()) out.rateParts.push_back(part);
            part.clear();
        }
    }
    if (!part.empty()) out.rateParts.push_back(part);
    return out;
}

}  // namespace

// The host's drawing of the leaf (model/HostMidrib.h), which the plug-in's
// position handler gives element by element: each element turns by its bend
// toward the downward vertical; its twist turns it about its own direction,
// which leaves the midrib in its plane. Where the law fails (an empty table) or
// no category is a leaf, the handler leaves every element unbent.
std::vector<std::pair<double, double>> midribPoints(const model::Parameters& parameters, float age,
                                                    double insertion)
{
    // The drawing takes the base's angle above the horizontal toward +x.
    const double aboveHorizontal = 1.5707963267948966 - insertion;
    model::Polyline line;
    if (!parameters.firstLeafCategory() || parameters.bendAngle.points.empty() ||
        parameters.bendZoneLength.points.empty()) {
        // All bends are 0 here, so the leaf is a straight line in the direction of its base. The
        // test for empty tables comes first so that `getValue` below is asked only of tables with
        // points.
        model::drawMidrib(std::vector<float>(elementsAlongAxis, 0.0f), 1.0, aboveHorizontal,
                          model::Drawing::host, line);
    } else {
        // Only the zone length and the bend angle vary with age. The zone's centre and share are
        // taken from the parameters as they stand.
        const model::BendLawAtAge law{parameters.bendZoneCenter, parameters.bendZoneShare,
                                      parameters.bendZoneLength.getValue(age),
                                      parameters.bendAngle.getValue(age)};
        line = model::hostMidrib(law, elementsAlongAxis, 1.0, aboveHorizontal);
    }
    Points rib;
    for (const model::Point& point : line) rib.emplace_back(point.x, point.y);
    return rib;
}

namespace {

// Every curve is computed before the panel is made, because the vertical range must cover the
// rates of all ages. Messages are appended to `failures`, not replaced: the bending and the
// torsion chart share one list, which `plotSvg` prints under the charts.
std::string lawChart(const model::Parameters& plugin, const std::vector<float>& ages, bool bending,
                     double left, double top, double width, double height, std::vector<std::string>& failures)
{
    std::vector<AlongAxis> curves;
    // The 0 keeps the zero rate in view, and gives `rangeOf` a value even when the law fails at
    // every age.
    std::vector<double> ys = {0.0};
    std::string failedAges;
    for (float age : ages) {
        curves.push_back(alongAxis(plugin, age, bending));
        for (const Points& p : curves.back().rateParts) {
            for (const auto& point : p) ys.push_back(point.second);
        }
        // One failed position is enough to list the age. The list reads as "0, 12".
        if (curves.back().failed) failedAges += (failedAges.empty() ? "" : ", ") + floatText(age);
    }
    if (!failedAges.empty()) {
        failures.push_back(
            std::string(bending ? "The bending" : "The torsion") +
            " law fails (an empty table) at axis ages " + failedAges +
            ": its rate line stops where it fails, and the midrib keeps those elements unbent.");
    }
    const char* title = bending ? "bending rate along the axis" : "torsion rate along the axis";
    SvgPanel panel(left, top, width, height, {0.0, 1.0}, rangeOf(ys, 0.08), title,
                   "position along the axis (fraction of its length)", "degrees per axis length");
    std::string svg = panel.axes();
    for (std::size_t i = 0; i < curves.size(); ++i) {
        // The parts of one curve share its age's colour, so a broken curve still reads as one.
        for (const Points& p : curves[i].rateParts) svg += panel.line(p, ageColour(i), 1.8);
    }
    return svg;
}

std::string midribChart(const model::Parameters& plugin, const std::vector<float>& ages, double insertion,
                        double left, double top, double width, double height)
{
    std::vector<Points> ribs;
    // The starting box holds an upright leaf of length 1. It only grows from here, so the chart
    // has a usable size even without ages.
    double xLow = -0.1, xHigh = 0.1, yLow = -0.05, yHigh = 1.0;
    for (float age : ages) {
        ribs.push_back(midribPoints(plugin, age, insertion));
        for (const auto& p : ribs.back()) {
            xLow = std::min(xLow, p.first);
            xHigh = std::max(xHigh, p.first);
            yLow = std::min(yLow, p.second);
            yHigh = std::max(yHigh, p.second);
        }
    }
    // One scale on both axes, so that the leaf keeps its shape.
    const double pad = 0.06 * std::max(xHigh - xLow, yHigh - yLow);
    xLow -= pad, xHigh += pad, yLow -= pad, yHigh += pad;
    // The scale is in axis lengths per unit of the page, and the larger one is taken so that both
    // directions fit. A box of 0.8 by 1.2 in a panel of 310 by 250 needs 0.0026 and 0.0048. With
    // 0.0048 the panel shows 1.2 in height and about 1.49 across, with the leaf in the middle.
    const double scale = std::max((xHigh - xLow) / width, (yHigh - yLow) / height);
    const double xMid = (xLow + xHigh) / 2, yMid = (yLow + yHigh) / 2;
    const AxisRange x{xMid - scale * width / 2, xMid + scale * width / 2};
    const AxisRange y{yMid - scale * height / 2, yMid + scale * height / 2};
    SvgPanel panel(left, top, width, height, x, y, "leaf midrib, base to tip", "across (axis lengths)",
                   "height (axis lengths)");
    std::string svg = panel.axes();
    for (std::size_t i = 0; i < ribs.size(); ++i) {
        svg += panel.line(ribs[i], ageColour(i), 2.2);
        // Marks the tip, so each midrib must have at least one point.
        svg += panel.marker(ribs[i].back().first, ribs[i].back().second, ageColour(i));
    }
    // The base at the origin is common to all ages. Its marker comes last, on top of the lines.
    return svg + panel.marker(0.0, 0.0, "#222");
}

// The shrink factor as the plug-in's own shrink operation gives it, through a
// stand-in leaf element whose internode was born at time 0.
std::string shrinkChart(const model::Parameters& plugin, double left, double top, double width, double height)
{
    const double start = plugin.shrinkStart;
    const double end = static_cast<double>(plugin.shrinkStart + plugin.shrinkDuration);
    // If the end lies before the start, the span is 0, not negative, and the next line replaces
    // it.
    double span = std::max(end, start) - start;
    // Without a span the range could collapse to a point. A start of 20 then gets 4, a start of 0
    // gets 1. With a start of 10 and an end of 14 the span of 4 stands, and the chart runs from 0
    // to 16.
    if (!(span > 0.0)) span = std::max(1.0, std::fabs(start) * 0.2);
    const AxisRange x{std::min(0.0, start - 0.5 * span), std::max(end, start) + 0.5 * span};

    // 1 and 0 are always in the range, so the drawn factor can be judged against full size and
    // nothing. A ratio outside them widens it.
    const double ratios[] = {1.0, 0.0, plugin.diamShrinkRatio, plugin.lengthShrinkRatio};
    AxisRange y = rangeOf(std::vector<double>(std::begin(ratios), std::end(ratios)), 0.08);
    SvgPanel panel(left, top, width, height, x, y, "shrink factor of leaf elements",
                   "internode age (clock units)", "factor on the element's size");
    std::string svg = panel.axes();
    // Returns before the curves, since `shrunk` would have no leaf category to work on.
    if (!plugin.firstLeafCategory())
        return svg + panel.note(0.5, 0.5, "no leaf category: nothing shrinks", "#c00");

    Points diameter;
    Points length;
    // Start and end are passed as breakpoints, so each is sampled exactly and just above, and a
    // sudden change there is drawn as steep as it is.
    for (double age : samples(x, {start, end}, 600)) {
        // A size of 1.0 goes in, so what comes back is the factor itself.
        diameter.emplace_back(age, plugin.shrunk(GEOM_DIAMETER, static_cast<float>(age), 1.0));
        length.emplace_back(age, plugin.shrunk(GEOM_LENGTH, static_cast<float>(age), 1.0));
    }

    svg += panel.verticalLine(start, "#888", "4,3");
    svg += panel.verticalLine(end, "#888", "4,3");
    svg += panel.line(diameter, "#222", 2.0);
    svg += panel.line(length, "#b35806", 2.0, "6,4");
    svg += "<text x=\"" + doubleText(left + width + 14) + "\" y=\"" + doubleText(top + 20) +
           "\" font-size=\"12\" fill=\"#222\">diameter (diamShrinkRatio " +
           floatText(plugin.diamShrinkRatio) + ")</text>\n";
    svg += "<text x=\"" + doubleText(left + width + 14) + "\" y=\"" + doubleText(top + 38) +
           "\" font-size=\"12\" fill=\"#b35806\">length, dashed (lengthShrinkRatio " +
           floatText(plugin.lengthShrinkRatio) + ")</text>\n";
    svg += "<text x=\"" + doubleText(left + width + 14) + "\" y=\"" + doubleText(top + 56) +
           "\" font-size=\"12\" fill=\"#555\">grey lines: shrinkStart " + floatText(plugin.shrinkStart) +
           " and shrinkStart + shrinkDuration</text>\n";
    return svg;
}

// The content is escaped here, so callers pass plain text: a path with & or < would otherwise
// break the document. The colour is written as it is and must be a valid attribute value.
std::string text(double x, double y, const std::string& content, int size, const std::string& colour = "#222")
{
    return "<text x=\"" + doubleText(x) + "\" y=\"" + doubleText(y) + "\" font-size=\"" +
           std::to_string(size) + "\" fill=\"" + colour + "\">" + svgEscaped(content) + "</text>\n";
}

}  // namespace

// The table's look-up at ascending ages in one pass: the first entry at or above
// an age only moves on as the age grows, and the look-up on that entry and the
// one before it alone gives the plug-in's own result.
std::vector<double> lookUpAscending(const Pemloparameter& table, const std::vector<double>& ascendingAges)
{
    std::vector<double> out;
    std::size_t i = 0;
    for (double age : ascendingAges) {
        const float x = static_cast<float>(age);
        // The search resumes at the entry found for the previous age. That makes one pass enough,
        // and it is why the ages must ascend: a smaller age after a larger one would start beyond
        // its own entry. Equal ages are fine.
        i = model::firstAtOrAbove(table.points, x, i);
        out.push_back(model::valueAt(table.points, i, x));
    }
    return out;
}

std::vector<float> defaultPlotAges(const model::Parameters& plugin)
{
    std::vector<float> xs;
    for (const Pemloparameter* t : {&plugin.bendAngle, &plugin.bendZoneLength, &plugin.torsionAngle}) {
        for (const couple& c : t->points) xs.push_back(c.x);
    }
    // One age of 0 keeps the charts from being drawn without any age.
    if (xs.empty()) return {0.0f};
    // The three tables are appended one after another, so the first and last elements of `xs` need
    // not be the extremes.
    const auto [low, high] = std::minmax_element(xs.begin(), xs.end());
    // When all knots share one age, four equal ages would draw the same curve four times.
    if (!(*low < *high)) return {*low};
    // The thirds are worked out in double, while both ends are returned exactly as the table holds
    // them. Knots from 0 to 12 give 0, 4, 8 and 12.
    const double a = *low;
    const double b = *high;
    return {*low, static_cast<float>(a + (b - a) / 3.0), static_cast<float>(a + 2.0 * (b - a) / 3.0), *high};
}

// The file must have its parameters: `file.plugin` is dereferenced without a test. The charts go
// into `body` first, because the page's opening needs the height, which depends on how many
// failures the law charts report.
std::string plotSvg(const CheckedFile& file, const std::vector<float>& ages, double insertionDegrees)
{
    const model::Parameters& plugin = *file.plugin;
    std::ostringstream body;
    body << text(20, 28, "pemlo-check: " + printableText(file.path), 16);

    // The axis ages of the law charts, with their colours.
    double legendX = 20;
    body << text(legendX, 52, "axis ages drawn:", 12);
    legendX += 105;
    for (std::size_t i = 0; i < ages.size(); ++i) {
        body << "<line x1=\"" << legendX << "\" y1=\"48\" x2=\"" << legendX + 22 << "\" y2=\"48\" stroke=\""
             << ageColour(i) << "\" stroke-width=\"3\"/>\n";
        body << text(legendX + 27, 52, floatText(ages[i]), 12, ageColour(i));
        // The next entry starts after the line, the gaps and about 7 units per character: "12.5"
        // moves it on by 40 + 28 = 68.
        legendX += 40 + 7.0 * static_cast<double>(floatText(ages[i]).size());
    }
    body << text(legendX + 10, 52, "(dashed lines in the first three tables)", 12, "#555");

    // Drawn from left to right in this order. The leaf tables stay first, as the legend says the
    // dashed lines are in the first three.
    const TablePanel tables[] = {{bendAngleEntry, true},
                                 {bendZoneLengthEntry, true},
                                 {torsionAngleEntry, true},
                                 {tillerAngleEntry, false},
                                 {tillerValueEntry, false}};
    // The count must match the array above. The left edges run from 80 to 80 + 4 * 245 = 1060, so
    // the last chart ends at 1235, inside the page's 1290.
    for (int i = 0; i < 5; ++i) body << tableChart(file, tables[i], 80 + i * 245.0, 100, 175, 180, ages);

    std::vector<std::string> failures;
    body << lawChart(plugin, ages, true, 75, 380, 360, 250, failures);
    body << lawChart(plugin, ages, false, 515, 380, 360, 250, failures);
    // `midribPoints` takes radians: 40 degrees become about 0.698.
    body << midribChart(plugin, ages, insertionDegrees / degreesPerRadian, 950, 380, 310, 250);
    body << shrinkChart(plugin, 75, 730, 560, 190);

    double noteY = 985;
    body << text(20, noteY,
                 "Rates: each element's angle divided by its length, on an axis of length 1 cut into " +
                     std::to_string(elementsAlongAxis) + " elements.",
                 11, "#555");
    noteY += 16;
    body << text(20, noteY,
                 "Midrib: grown as the host grows it, in the leaf's plane: the base leans " +
                     doubleText(insertionDegrees) +
                     " degrees from the upright (--insertion), and the plug-in turns each element by its "
                     "bending angle toward the downward vertical;",
                 11, "#555");
    noteY += 14;
    body << text(20, noteY,
                 "a leaf that reaches hanging stays hanging, and an element whose law fails keeps the "
                 "direction of the one below it.",
                 11, "#555");
    for (const std::string& f : failures) {
        noteY += 16;
        body << text(20, noteY, f, 11, "#c00");
    }
    // Without failures the last note is at 985 + 16 + 14 = 1015 and the page is 1035 high. Each
    // failure line adds 16.
    const double height = noteY + 20;

    std::ostringstream svg;
    support::writeSvgPageStart(svg, pageWidth, height, "sans-serif", "#fafafa");
    svg << body.str() << support::svgPageEnd;
    return svg.str();
}

}  // namespace check
