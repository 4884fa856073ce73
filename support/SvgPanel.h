// One chart of a tool's plot: a framed area with labelled axes that maps data to SVG coordinates.
#ifndef PEMLO_SUPPORT_SVG_PANEL_H
#define PEMLO_SUPPORT_SVG_PANEL_H

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace support {

struct AxisRange {
    double low = 0.0;
    double high = 1.0;
};

// The range spanning `values`, widened by `margin` of its span on each side;
// a single value or none gets a span of its own so that the chart is never flat.
AxisRange rangeOf(const std::vector<double>& values, double margin);

// Round numbers are 1, 2 or 5 times a power of ten. The smallest at least `value`: a chart's tick step.
double roundNumberAtLeast(double value);
// The longest round length that, drawn at `scale` SVG units a length, spans at most `longest` SVG units:
// a scale bar's.
double roundLengthWithin(double longest, double scale);
// A scale bar at (x, y): a grey line `length` SVG units long, its ends ticked, `label` after it
// (escaped here).
std::string svgScaleBar(double x, double y, double length, const std::string& label);

// The start of an SVG page: the XML declaration, the svg element of `width` by `height` (written with
// `out`'s own number format) in `fontFamily`, and a `background` fill; svgPageEnd closes it.
void writeSvgPageStart(std::ostream& out, double width, double height, const std::string& fontFamily,
                       const std::string& background);
constexpr const char* svgPageEnd = "</svg>\n";

// Text safe inside SVG elements and attributes: markup escaped, control characters and bytes that
// are not UTF-8 shown as U+FFFD.
std::string svgEscaped(const std::string& text);

class SvgPanel {
public:
    // The plotting area's box in SVG units, its data ranges, and its texts.
    SvgPanel(double left, double top, double width, double height, AxisRange x, AxisRange y,
             std::string title, std::string xLabel, std::string yLabel);

    double px(double x) const;
    double py(double y) const;

    // Frame, grid, ticks with their values, axis labels and title.
    std::string axes() const;
    // A line through the points in order; points outside the ranges are clipped by the frame.
    std::string line(const std::vector<std::pair<double, double>>& points, const std::string& colour,
                     double width = 1.5, const std::string& dash = "") const;
    std::string marker(double x, double y, const std::string& colour) const;
    std::string verticalLine(double x, const std::string& colour, const std::string& dash) const;
    // Text at a fraction of the area (0..1 across, 0..1 down).
    std::string note(double across, double down, const std::string& text,
                     const std::string& colour = "#555") const;

private:
    double left;
    double top;
    double width;
    double height;
    AxisRange x;
    AxisRange y;
    std::string title;
    std::string xLabel;
    std::string yLabel;
    std::string clipId;
};

}  // namespace support

#endif
