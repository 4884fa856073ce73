// Drawing the side and top views as SVG, far shapes first.
#include "tools/grow/SvgPicture.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <ostream>

#include "support/SvgPanel.h"
#include "tools/grow/GrownRun.h"
#include "tools/grow/Mesh.h"
#include "tools/grow/TextOut.h"
#include "tools/grow/Writers.h"

using Felkan::Vector3;

namespace grow {

namespace {

constexpr double pi = 3.14159265358979323846;

// The side view looks horizontally, turned from the y axis so that leaves that
// grow in the x-z plane show both their curve and their width.
constexpr double sideAzimuth = 35.0 * pi / 180.0;

struct P2 {
    double x, y;
};

// A view: where a point lands, how far it is, which way is toward the viewer.
struct View {
    bool side;
    P2 project(const Vector3& p) const
    {
        if (!side) return {p.x, -double(p.y)};
        return {p.x * std::cos(sideAzimuth) + p.y * std::sin(sideAzimuth), -double(p.z)};
    }
    double depth(const Vector3& p) const
    {
        if (!side) return -double(p.z);
        return -p.x * std::sin(sideAzimuth) + p.y * std::cos(sideAzimuth);
    }
    double facing(const Vector3& n) const
    {
        if (!side) return n.z;
        return n.x * std::sin(sideAzimuth) - n.y * std::cos(sideAzimuth);
    }
};

struct Box {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    void add(const P2& p)
    {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

struct Shape {
    double depth;
    std::string svg;
};

std::string colour(const float rgb[3], double light)
{
    char text[8];
    auto channel = [&](float c) {
        return std::clamp(static_cast<int>(std::lround(c * light * 255.0)), 0, 255);
    };
    static const char hex[] = "0123456789abcdef";
    text[0] = '#';
    for (int k = 0; k < 3; ++k) {
        const int v = channel(rgb[k]);
        text[1 + 2 * k] = hex[v >> 4];
        text[2 + 2 * k] = hex[v & 15];
    }
    return std::string(text, 7);
}

// A light from the upper left, in front: faces toward it are brighter.
double lightOn(const Vector3& face)
{
    const double lx = -0.35, ly = -0.55, lz = 0.76;
    const double n = std::sqrt(double(face.x) * face.x + double(face.y) * face.y + double(face.z) * face.z);
    if (!(n > 0.0)) return 1.0;
    return 0.72 + 0.35 * std::fabs((face.x * lx + face.y * ly + face.z * lz) / n);
}

const float leafUnderside[3] = {0.62f, 0.78f, 0.40f};

// Every shape of one snapshot in one view, in panel coordinates.
std::vector<Shape> shapesOf(const Snapshot& s, const View& view, double scale, const P2& origin)
{
    std::vector<Shape> shapes;
    auto at = [&](const Vector3& p) {
        const P2 q = view.project(p);
        return P2{origin.x + q.x * scale, origin.y + q.y * scale};
    };
    // Every number with two decimals, as a stream set to std::fixed with precision 2 writes it.
    std::string svg;
    auto add = [&](const char* text, double v) {
        svg += text;
        appendFixedTwo(svg, v);
    };
    for (const AxisRecord& a : s.axes) {
        const KindColour& kind = kindColour(a.kind);
        for (int i = 0; i < a.elements; ++i) {
            const ElementRecord& e = s.elements[a.firstElement + i];
            svg.clear();
            if (a.kind != AxisKind::leaf) {
                const P2 p0 = at(e.position);
                const P2 p1 = at(e.tip);
                add("<line x1=\"", p0.x);
                add("\" y1=\"", p0.y);
                add("\" x2=\"", p1.x);
                add("\" y2=\"", p1.y);
                svg += "\" stroke=\"";
                svg += colour(kind.rgb, 1.0);
                add("\" stroke-width=\"", std::max(1.2, e.diameter * scale));
                svg += "\" stroke-linecap=\"round\"/>";
                shapes.push_back({view.depth(e.position), svg});
                continue;
            }
            // The quad from this element's base edge to the next one's, or to the point of the tip.
            const bool last = i + 1 == a.elements;
            const double h0 = 0.5 * e.diameter;
            const Vector3& n0 = e.normal;
            Vector3 q[4] = {e.position + n0 * float(-h0), e.position + n0 * float(h0), e.tip, e.tip};
            if (!last) {
                const ElementRecord& f = s.elements[a.firstElement + i + 1];
                const double h1 = 0.5 * f.diameter;
                q[2] = f.position + f.normal * float(h1);
                q[3] = f.position + f.normal * float(-h1);
            }
            const bool upper = view.facing(e.third) >= 0.0;
            const std::string fill = colour(upper ? kind.rgb : leafUnderside, lightOn(e.third));
            svg += "<polygon points=\"";
            for (int k = 0; k < 4; ++k) {
                const P2 p = at(q[k]);
                add(k ? " " : "", p.x);
                add(",", p.y);
            }
            svg += "\" fill=\"";
            svg += fill;
            svg += "\" stroke=\"";
            svg += fill;
            svg += "\" stroke-width=\"0.35\" stroke-linejoin=\"round\"/>";
            shapes.push_back({view.depth(e.position + e.main * float(0.5 * e.length)), svg});
        }
    }
    // Far shapes first, so that near ones cover them.
    std::stable_sort(shapes.begin(), shapes.end(),
                     [](const Shape& a, const Shape& b) { return a.depth > b.depth; });
    return shapes;
}

}  // namespace

void writeSvgPicture(std::ostream& out, const std::vector<Snapshot>& snapshots, const std::string& title,
                     const std::string& note, const std::string& lengthUnit)
{
    const View side{true};
    const View top{false};
    Box sideBox;
    Box topBox;
    for (const Snapshot& s : snapshots) {
        for (const ElementRecord& e : s.elements) {
            for (const Vector3& p : {e.position, e.tip}) {
                sideBox.add(side.project(p));
                topBox.add(top.project(p));
            }
        }
    }
    // The side view always shows the ground line; an empty picture still has a box.
    if (sideBox.x0 > sideBox.x1) {
        sideBox.add({0.0, 0.0});
        topBox.add({0.0, 0.0});
    }
    sideBox.y0 = std::min(sideBox.y0, 0.0);
    sideBox.y1 = std::max(sideBox.y1, 0.0);
    // Room for the widest leaf on every side.
    for (Box* b : {&sideBox, &topBox}) {
        b->x0 -= 1.5;
        b->x1 += 1.5;
        b->y0 -= 1.5;
        b->y1 += 1.5;
    }

    // Each view has its own scale, the same at every time so that the plant is
    // seen to grow: the side view fills up to 420 x 360 px whatever the plant's
    // height or spread, the top view a square round the stand, so that a plant
    // that spreads one way only still shows as a plant and not as a strip.
    const double sideScale = std::min(420.0 / sideBox.width(), 360.0 / sideBox.height());
    const double plantW = sideBox.width() * sideScale;
    // A narrow plant stands in the middle of a view wide enough for its labels.
    const double sideW = std::max(170.0, plantW);
    const double sideH = sideBox.height() * sideScale;
    const double topSide = std::max(topBox.width(), topBox.height());
    const double topPixels = std::min(300.0, std::max(200.0, sideH));
    const double topScale = topPixels / topSide;
    // Centre the stand in its square.
    const double topX0 = topBox.x0 - 0.5 * (topSide - topBox.width());
    const double topY0 = topBox.y0 - 0.5 * (topSide - topBox.height());
    const double topW = topPixels;
    const double topH = topPixels;
    const double pad = 14.0;
    const double header = 34.0;
    const double viewH = std::max(sideH, topH);
    const double panelW = pad + sideW + pad + topW + pad;
    const double panelH = header + viewH + 44.0;  // each view's label, its scale bar under it
    const int columns = snapshots.size() > 1 ? 2 : 1;
    const int rows = static_cast<int>((snapshots.size() + columns - 1) / columns);
    const double margin = 20.0;
    std::vector<std::string> noteLines;
    for (std::size_t at = 0; at < note.size();) {
        const std::size_t end = std::min(note.find('\n', at), note.size());
        noteLines.push_back(note.substr(at, end - at));
        at = end + 1;
    }
    const double titleH = 70.0 + 18.0 * static_cast<double>(noteLines.size());
    // Wide enough for the legend and the scale bar.
    const double width = std::max(760.0, margin + columns * (panelW + margin));
    const double height = titleH + rows * (panelH + margin) + margin;

    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(2);
    support::writeSvgPageStart(out, width, height, "DejaVu Sans, Helvetica, Arial, sans-serif", "#f7f5ef");
    out << "<text x=\"" << margin << "\" y=\"32\" font-size=\"20\" font-weight=\"bold\" fill=\"#2b2b2b\">"
        << support::svgEscaped(title) << "</text>\n";

    // Legend.
    struct Entry {
        std::string fill;
        const char* label;
    };
    const Entry legend[] = {{colour(kindColour(AxisKind::mainStem).rgb, 1.0), "main stem"},
                            {colour(kindColour(AxisKind::tiller).rgb, 1.0), "tiller"},
                            {colour(kindColour(AxisKind::leaf).rgb, 1.0), "leaf, upper face"},
                            {colour(leafUnderside, 1.0), "leaf, underside"}};
    double lx = margin;
    for (const Entry& e : legend) {
        out << "<rect x=\"" << lx << "\" y=\"46\" width=\"14\" height=\"14\" rx=\"3\" fill=\"" << e.fill
            << "\"/>"
            << "<text x=\"" << lx + 20 << "\" y=\"58\" font-size=\"13\" fill=\"#444\">" << e.label
            << "</text>\n";
        lx += 40.0 + 7.5 * std::char_traits<char>::length(e.label);
    }
    for (std::size_t i = 0; i < noteLines.size(); ++i) {
        out << "<text x=\"" << margin << "\" y=\"" << 84.0 + 18.0 * static_cast<double>(i)
            << "\" font-size=\"13\" fill=\"#8a4b12\">" << support::svgEscaped(noteLines[i]) << "</text>\n";
    }

    // A scale bar of a round length, 40 to 100 px long, after a view's label.
    const auto scaleBar = [&](double x, double y, double scale) {
        const double units = support::roundLengthWithin(100.0, scale);
        const std::string unit = !lengthUnit.empty() ? lengthUnit
                                 : units == 1.0      ? std::string("length unit")
                                                     : std::string("length units");
        out << support::svgScaleBar(x, y, units * scale, timeLabel(units) + " " + unit);
    };

    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        const Snapshot& s = snapshots[i];
        const double px = margin + (i % columns) * (panelW + margin);
        const double py = titleH + (i / columns) * (panelH + margin);
        int leaves = 0;
        int tillers = 0;
        for (const AxisRecord& a : s.axes) {
            leaves += a.kind == AxisKind::leaf ? 1 : 0;
            tillers += a.kind == AxisKind::tiller ? 1 : 0;
        }
        out << "<g transform=\"translate(" << px << ',' << py << ")\">\n"
            << "<rect width=\"" << panelW << "\" height=\"" << panelH
            << "\" rx=\"10\" fill=\"#ffffff\" stroke=\"#d9d4c7\"/>\n"
            << "<text x=\"" << pad
            << "\" y=\"24\" font-size=\"18\" font-weight=\"bold\" fill=\"#2b2b2b\">t = "
            << support::svgEscaped(timeLabel(s.time)) << "</text>\n"
            << "<text x=\"" << pad + 92 << "\" y=\"24\" font-size=\"13\" fill=\"#666\">" << leaves
            << " leaves, " << tillers << " tillers, " << s.elements.size() << " elements</text>\n";

        // Side view, with the soil under the ground line.
        // The side view stands on the bottom of the view area.
        const double vy = header;
        const double sideTop = vy + (viewH - sideH);
        const P2 sideOrigin{pad + 0.5 * (sideW - plantW) - sideBox.x0 * sideScale,
                            sideTop - sideBox.y0 * sideScale};
        out << "<rect x=\"" << pad << "\" y=\"" << sideOrigin.y << "\" width=\"" << sideW << "\" height=\""
            << std::max(0.0, vy + viewH - sideOrigin.y) << "\" fill=\"#e9dcc3\"/>\n"
            << "<line x1=\"" << pad << "\" y1=\"" << sideOrigin.y << "\" x2=\"" << pad + sideW << "\" y2=\""
            << sideOrigin.y << "\" stroke=\"#a68a5b\" stroke-width=\"1.2\"/>\n";
        for (const Shape& shape : shapesOf(s, side, sideScale, sideOrigin)) out << shape.svg << '\n';
        out << "<text x=\"" << pad << "\" y=\"" << header + viewH + 18
            << "\" font-size=\"12\" fill=\"#777\">side view</text>\n";
        scaleBar(pad + 1.0, header + viewH + 32, sideScale);

        // Top view, north up, on a pale disc round the stand.
        const double tx = pad + sideW + pad;
        const P2 topOrigin{tx - topX0 * topScale, vy - topY0 * topScale};
        out << "<rect x=\"" << tx << "\" y=\"" << vy << "\" width=\"" << topW << "\" height=\"" << topH
            << "\" rx=\"6\" fill=\"#f1ede3\"/>\n";
        for (const Shape& shape : shapesOf(s, top, topScale, topOrigin)) out << shape.svg << '\n';
        out << "<text x=\"" << tx << "\" y=\"" << header + viewH + 18
            << "\" font-size=\"12\" fill=\"#777\">top view</text>\n";
        scaleBar(tx + 1.0, header + viewH + 32, topScale);
        out << "</g>\n";
    }
    out << support::svgPageEnd;
}

namespace {

// Keeps the rows of the plants the picture draws and draws them at the end.
class SvgWriter : public OutputWriter {
public:
    SvgWriter(const RunContext& context_, std::ostream& out_) : context(context_), out(out_)
    {
        const Stand& stand = *context.stand;
        const std::size_t plants = stand.sites.size();
        drawn.assign(plants, false);
        long long perPlant = 1;
        for (double t : context.times) {
            perPlant = std::max(perPlant, elementsAtTime(Stand{stand.plan, {PlantSite{0.0f, 0.0f, 0.0}}}, t));
        }
        const std::size_t fit =
            static_cast<std::size_t>(std::max<long long>(1, svgElementsPerTime / perPlant));
        if (fit >= plants) {
            drawn.assign(plants, true);
            return;
        }
        // The plants nearest the centre of the stand, nearest first.
        double cx = 0.0;
        double cy = 0.0;
        for (const PlantSite& s : stand.sites) {
            cx += s.x;
            cy += s.y;
        }
        cx /= static_cast<double>(plants);
        cy /= static_cast<double>(plants);
        std::vector<std::size_t> order(plants);
        for (std::size_t i = 0; i < plants; ++i) order[i] = i;
        auto distance = [&](std::size_t i) {
            const double dx = stand.sites[i].x - cx;
            const double dy = stand.sites[i].y - cy;
            return dx * dx + dy * dy;
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return distance(a) < distance(b); });
        for (std::size_t i = 0; i < fit; ++i) drawn[order[i]] = true;
        note = "Showing the " + std::to_string(fit) + (fit == 1 ? " plant" : " plants") +
               " nearest the centre of this stand of " + std::to_string(plants) +
               " plants, to draw at most " + std::to_string(svgElementsPerTime) +
               " elements a time;\nthe 3D files and the table hold every plant.";
    }

    void beginTime(double time, int timeIndex) override { recorder.beginTime(time, timeIndex); }

    void axis(const AxisRow& a) override
    {
        keep = drawn[static_cast<std::size_t>(a.plant)];
        if (keep) recorder.axis(a);
    }

    void element(const ElementRow& e) override
    {
        if (keep) recorder.element(e);
    }

    void finish() override
    {
        writeSvgPicture(out, snapshots, context.title, note, context.stand->units.length);
        out.flush();
    }

private:
    RunContext context;
    std::ostream& out;
    std::vector<bool> drawn;
    std::string note;
    bool keep = false;
    std::vector<Snapshot> snapshots;
    SnapshotRecorder recorder{snapshots};
};

}  // namespace

std::unique_ptr<OutputWriter> makeSvg(const RunContext& context, std::ostream& out)
{
    return std::make_unique<SvgWriter>(context, out);
}

}  // namespace grow
