// One chart of a tool's plot: a framed area with labelled axes that maps data to SVG coordinates.
#include "support/SvgPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>  // std::snprintf
#include <iterator>
#include <ostream>
#include <sstream>

namespace support {

namespace {

// Fixed notation with two decimals keeps coordinates short: 12.345678 becomes "12.35". The decimal
// sign follows the C locale, and SVG needs a dot.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The id of a panel's clip, named by its box: the panels of one picture sit in
// boxes of their own, so the ids differ within a picture, and the same picture
// drawn twice, or on two threads at once, comes out the same.
std::string clipIdOf(double left, double top, double width, double height)
{
    // A box at 60, 30 of 400 by 200 gives "panel-60.00-30.00-400.00-200.00". Two panels whose
    // boxes agree to two decimals would share an id.
    return "panel-" + number(left) + "-" + number(top) + "-" + number(width) + "-" + number(height);
}

// The factors of the round numbers within one power of ten.
constexpr double roundFactors[] = {1.0, 2.0, 5.0};

// A tick step giving about `wanted` ticks.
double tickStep(const AxisRange& range, int wanted)
{
    const double span = range.high - range.low;
    // Written as a negated comparison so that a NaN span lands here too. roundNumberAtLeast takes
    // a logarithm and needs a positive, finite value.
    if (!(span > 0.0) || !std::isfinite(span)) return 1.0;
    // Rounding the step up keeps the count down: a range of 0 to 60 with 5 wanted asks for 12,
    // gets 20, and is ticked at 0, 20, 40 and 60.
    return roundNumberAtLeast(span / wanted);
}

// Whole multiples of the step, so that no sum of steps drifts; a handful at most.
std::vector<double> ticks(const AxisRange& range, double step)
{
    std::vector<double> out;
    const double first = std::ceil(range.low / step);
    // The small addition saves a tick that sits on the upper end: 0.3 / 0.1 comes out just below
    // 3, and a bare floor would drop the tick at 0.3.
    const double last = std::floor(range.high / step + 1e-9);
    // An empty result leaves the axis without grid lines. The test must come before the loop,
    // which would not end with an infinite `last`.
    if (!std::isfinite(first) || !std::isfinite(last) || last - first > 50.0) return out;
    for (double k = first; k <= last; k += 1.0) out.push_back(k * step);
    return out;
}

// A value tiny against the step is set to plain 0, which also removes a minus sign: a range
// starting at -0.3 steps has ceil(-0.3) = -0 as its first multiple, and %g would print "-0".
std::string tickText(double value, double step)
{
    if (std::fabs(value) < step * 1e-6) value = 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// Takes the power of ten at or below `value` and tries 1, 2 and 5 times it. For 0.03 the power is
// 0.01, 0.01 and 0.02 are too small, and 0.05 is the answer. `value` must be above 0 because of
// the logarithm.
double roundNumberAtLeast(double value)
{
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double factor : roundFactors) {
        if (factor * power >= value) return factor * power;
    }
    // Reached when the leading part exceeds 5: 70 has the power 10, 50 is too small, so 100 is
    // returned.
    return 10.0 * power;
}

// Tries the factors from the largest down, so the first that fits is the longest. With `longest`
// 100 and `scale` 3 the power is 10: 50 would span 150 units, 20 spans 60 and is returned.
double roundLengthWithin(double longest, double scale)
{
    // The floor of 1e-9 keeps the logarithm defined when `longest` is 0 or negative.
    const double power = std::pow(10.0, std::floor(std::log10(std::max(1e-9, longest / scale))));
    for (auto factor = std::rbegin(roundFactors); factor != std::rend(roundFactors); ++factor) {
        if (*factor * power * scale <= longest) return *factor * power;
    }
    // With `longest` at 0 no factor fits, and the caller gets a tiny positive length instead of 0.
    return power;
}

// The group is moved to (x, y), so the coordinates inside it count from the bar's left end; the
// label starts 6 units past the right end.
std::string svgScaleBar(double x, double y, double length, const std::string& label)
{
    const std::string end = number(length);
    return "<g transform=\"translate(" + number(x) + ',' + number(y) + ")\"><line x1=\"0\" y1=\"0\" x2=\"" +
           end +
           "\" y2=\"0\" stroke=\"#777\" stroke-width=\"1.5\"/><line x1=\"0\" y1=\"-3\" x2=\"0\" y2=\"3\" " +
           "stroke=\"#777\"/><line x1=\"" + end + "\" y1=\"-3\" x2=\"" + end +
           "\" y2=\"3\" stroke=\"#777\"/><text x=\"" + number(length + 6) +
           "\" y=\"4\" font-size=\"11\" fill=\"#777\">" + svgEscaped(label) + "</text></g>\n";
}

// `fontFamily` and `background` are written as they are, so they must already be valid attribute
// text. The svg element stays open until the caller writes svgPageEnd.
void writeSvgPageStart(std::ostream& out, double width, double height, const std::string& fontFamily,
                       const std::string& background)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\" font-family=\"" << fontFamily << "\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"" << background << "\"/>\n";
}

AxisRange rangeOf(const std::vector<double>& values, double margin)
{
    // Starting from the infinities turned round, the first finite value replaces both ends. If
    // none comes, low stays above high, and the test after the loop picks 0 to 1.
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    if (low > high) return {0.0, 1.0};
    double span = high - low;
    // Equal values borrow a span from their own size: 40 alone with a margin of 0.05 gives 38 to
    // 42. The floor of 1 covers a lone 0.
    if (!(span > 0.0)) span = std::max(1.0, std::fabs(low));
    return {low - margin * span, high + margin * span};
}

// The length of the valid UTF-8 sequence at text[i], or 0.
static std::size_t utf8Length(const std::string& text, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the length: 110 means two bytes, 1110 three, 11110 four.
    // A byte starting with 10 continues a character and cannot begin one, so it gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return 0;
    }
    return n;
}

// Walks the text one character at a time, so that a multi-byte character is copied whole. Tabs and
// newlines lie below 0x20 and are replaced as well.
std::string svgEscaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8Length(text, i);
        const char c = text[i];
        // XML allows no control characters and no bytes that are not UTF-8 (a file name may hold any).
        if (n == 0 || (n == 1 && static_cast<unsigned char>(c) < 0x20)) {
            // These three bytes are U+FFFD in UTF-8. Advancing by a single byte lets reading pick
            // up again at the next valid character.
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // The markup characters are ASCII, so a lead byte of a longer character matches no case
        // and goes to the default, which copies its n bytes.
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.append(text, i, n);
        }
        i += n;
    }
    return out;
}

SvgPanel::SvgPanel(double left_, double top_, double width_, double height_, AxisRange x_, AxisRange y_,
                   std::string title_, std::string xLabel_, std::string yLabel_)
    : left(left_),
      top(top_),
      width(width_),
      height(height_),
      x(x_),
      y(y_),
      title(std::move(title_)),
      xLabel(std::move(xLabel_)),
      yLabel(std::move(yLabel_)),
      clipId(clipIdOf(left_, top_, width_, height_))
{
}

// Linear, without clamping: with left 60, width 400 and a range of 0 to 100, the value 25 lands at
// 160. The range's ends must differ, or this divides by 0.
double SvgPanel::px(double value) const
{
    return left + (value - x.low) / (x.high - x.low) * width;
}

// SVG's y grows downward, hence the subtraction: with top 30, height 200 and a range of 0 to 10,
// the value 10 lands at 30 and 0 at 230.
double SvgPanel::py(double value) const
{
    return top + height - (value - y.low) / (y.high - y.low) * height;
}

// Defines the clip path that line() and marker() refer to by id, so its output belongs in the same
// picture as theirs.
std::string SvgPanel::axes() const
{
    std::ostringstream svg;
    svg << "<clipPath id=\"" << clipId << "\"><rect x=\"" << number(left) << "\" y=\"" << number(top)
        << "\" width=\"" << number(width) << "\" height=\"" << number(height) << "\"/></clipPath>\n";
    // SVG paints in document order. This filled frame must precede the grid, and curves written
    // before axes() would vanish under it.
    svg << "<rect x=\"" << number(left) << "\" y=\"" << number(top) << "\" width=\"" << number(width)
        << "\" height=\"" << number(height) << "\" fill=\"#fff\" stroke=\"#444\"/>\n";
    // About one tick per 70 units and no fewer than 3 wanted: a width of 400 asks for 5.
    const double xStep = tickStep(x, std::max(3, static_cast<int>(width / 70)));
    for (double t : ticks(x, xStep)) {
        const double at = px(t);
        svg << "<line x1=\"" << number(at) << "\" y1=\"" << number(top) << "\" x2=\"" << number(at)
            << "\" y2=\"" << number(top + height) << "\" stroke=\"#e4e4e4\"/>\n";
        svg << "<text x=\"" << number(at) << "\" y=\"" << number(top + height + 14)
            << "\" font-size=\"11\" text-anchor=\"middle\">" << tickText(t, xStep) << "</text>\n";
    }
    const double yStep = tickStep(y, std::max(3, static_cast<int>(height / 40)));
    for (double t : ticks(y, yStep)) {
        const double at = py(t);
        svg << "<line x1=\"" << number(left) << "\" y1=\"" << number(at) << "\" x2=\"" << number(left + width)
            << "\" y2=\"" << number(at) << "\" stroke=\"#e4e4e4\"/>\n";
        svg << "<text x=\"" << number(left - 5) << "\" y=\"" << number(at + 4)
            << "\" font-size=\"11\" text-anchor=\"end\">" << tickText(t, yStep) << "</text>\n";
    }
    // The darker zero line is drawn when 0 lies strictly inside; at an end of the range it would
    // fall on the frame.
    if (y.low < 0.0 && y.high > 0.0) {
        svg << "<line x1=\"" << number(left) << "\" y1=\"" << number(py(0.0)) << "\" x2=\""
            << number(left + width) << "\" y2=\"" << number(py(0.0)) << "\" stroke=\"#999\"/>\n";
    }
    svg << "<text x=\"" << number(left + width / 2) << "\" y=\"" << number(top - 8)
        << "\" font-size=\"13\" font-weight=\"bold\" text-anchor=\"middle\">" << svgEscaped(title)
        << "</text>\n";
    svg << "<text x=\"" << number(left + width / 2) << "\" y=\"" << number(top + height + 30)
        << "\" font-size=\"11\" text-anchor=\"middle\">" << svgEscaped(xLabel) << "</text>\n";
    // The label is turned about its own anchor, so the same point must serve as the text's
    // position and as the centre of the rotation.
    const double yLabelX = left - 44;
    const double yLabelY = top + height / 2;
    svg << "<text x=\"" << number(yLabelX) << "\" y=\"" << number(yLabelY) << "\" font-size=\"11\" "
        << "text-anchor=\"middle\" transform=\"rotate(-90 " << number(yLabelX) << " " << number(yLabelY)
        << ")\">" << svgEscaped(yLabel) << "</text>\n";
    return svg.str();
}

std::string SvgPanel::line(const std::vector<std::pair<double, double>>& points, const std::string& colour,
                           double strokeWidth, const std::string& dash) const
{
    std::ostringstream svg;
    svg << "<polyline clip-path=\"url(#" << clipId << ")\" fill=\"none\" stroke=\"" << colour
        << "\" stroke-width=\"" << number(strokeWidth) << "\"";
    if (!dash.empty()) svg << " stroke-dasharray=\"" << dash << "\"";
    svg << " points=\"";
    for (const auto& p : points) {
        // A point that is not finite is left out and its neighbours are joined directly; the curve
        // is not broken there.
        if (!std::isfinite(p.first) || !std::isfinite(p.second)) continue;
        // Keep far-off points near the frame so that renderers need not draw at huge coordinates.
        const double sx = std::clamp(px(p.first), left - width, left + 2 * width);
        // Points may lie one box size beyond the frame on each side, which the clip path hides.
        const double sy = std::clamp(py(p.second), top - height, top + 2 * height);
        svg << number(sx) << ',' << number(sy) << ' ';
    }
    svg << "\"/>\n";
    return svg.str();
}

// The centre is not clamped; the clip path hides a marker outside the ranges and cuts one that
// sits on the frame.
std::string SvgPanel::marker(double mx, double my, const std::string& colour) const
{
    std::ostringstream svg;
    svg << "<circle clip-path=\"url(#" << clipId << ")\" cx=\"" << number(px(mx)) << "\" cy=\""
        << number(py(my)) << "\" r=\"3.5\" fill=\"#fff\" stroke=\"" << colour
        << "\" stroke-width=\"1.5\"/>\n";
    return svg.str();
}

std::string SvgPanel::verticalLine(double vx, const std::string& colour, const std::string& dash) const
{
    // The negated test also turns away NaN. Within the range the line stays inside the frame, so
    // it needs no clip path.
    if (!(vx >= x.low && vx <= x.high)) return std::string();
    std::ostringstream svg;
    svg << "<line x1=\"" << number(px(vx)) << "\" y1=\"" << number(top) << "\" x2=\"" << number(px(vx))
        << "\" y2=\"" << number(top + height) << "\" stroke=\"" << colour << "\" stroke-dasharray=\"" << dash
        << "\" stroke-width=\"1\"/>\n";
    return svg.str();
}

// In a box at 60, 30 of 400 by 200, note(0.5, 0.1, ...) centres its text at (260, 50). The text is
// not clipped.
std::string SvgPanel::note(double across, double down, const std::string& text,
                           const std::string& colour) const
{
    std::ostringstream svg;
    svg << "<text x=\"" << number(left + across * width) << "\" y=\"" << number(top + down * height)
        << "\" font-size=\"11\" fill=\"" << colour << "\" text-anchor=\"middle\">" << svgEscaped(text)
        << "</text>\n";
    return svg.str();
}

}  // namespace support
