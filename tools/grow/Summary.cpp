// Writing the summary of a run.
#include "tools/grow/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>

#include "plugin/Pemlo.h"
#include "tools/grow/FrameTurn.h"
#include "tools/grow/Mesh.h"
#include "tools/grow/Writers.h"

namespace grow {

namespace {

constexpr double degreesPerRadian = 180.0 / 3.14159265358979323846;

std::string formatted(const char* format, double a, double b = 0.0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A table's value at `age` in degrees, as the summary shows it.
std::string tableText(PemloPlugin* plugin, const Pemloparameter PemloPlugin::*table, double age)
{
    if (plugin == nullptr) return "      -";
    try {
        return formatted("%7.1f", tableAt((plugin->*table).points, age) * degreesPerRadian);
    } catch (const std::out_of_range&) {
        return "  empty";
    }
}

}  // namespace

LeafTurn leafTurn(const Snapshot& snapshot, const AxisRecord& leaf)
{
    LeafTurn turn;
    for (int i = 0; i < leaf.elements; ++i) turn.elementTorsion += snapshot.elements[leaf.firstElement + i].torsion;
    const ElementRecord& last = snapshot.elements[leaf.firstElement + leaf.elements - 1];
    const FrameTurn whole = recoverTurn(leaf.startMain, leaf.startNormal, last.frame.main, last.frame.normal);
    turn.bending = whole.bending;
    // The frames tell the twist up to whole turns; the elements tell how many.
    const double fullTurn = 2.0 * 3.14159265358979323846;
    turn.torsion = whole.torsion + fullTurn * std::round((turn.elementTorsion - whole.torsion) / fullTurn);
    return turn;
}

double tableAt(const std::vector<couple>& points, double age)
{
    if (points.empty()) throw std::out_of_range("empty table");
    std::size_t i = 0;
    while (i < points.size() && !(points[i].x >= age)) ++i;
    if (i == points.size()) return points.back().y;
    if (i == 0) return points[0].y;
    const couple& a = points[i - 1];
    const couple& b = points[i];
    return a.y + (age - a.x) * (double(b.y) - a.y) / (double(b.x) - a.x);
}

void writeSummary(std::ostream& out, const std::vector<Snapshot>& snapshots, const std::vector<AxisPlan>& plan,
                  PemloPlugin* plugin)
{
    const bool onePlant = std::all_of(snapshots.begin(), snapshots.end(), [](const Snapshot& s) {
        return std::all_of(s.axes.begin(), s.axes.end(), [](const AxisRecord& a) { return a.plant == 0; });
    });
    for (const Snapshot& s : snapshots) {
        long long axes[axisKindCount] = {0, 0, 0};
        long long elements[axisKindCount] = {0, 0, 0};
        for (const AxisRecord& a : s.axes) {
            axes[kindIndex(a.kind)] += 1;
            elements[kindIndex(a.kind)] += a.elements;
        }
        out << "time " << timeLabel(s.time) << ":";
        for (int k = 0; k < axisKindCount; ++k) {
            out << (k ? "," : "") << ' ' << axisKindName(kindAt(k)) << ' ' << axes[k] << (axes[k] == 1 ? " axis " : " axes ")
                << elements[k] << (elements[k] == 1 ? " element" : " elements");
        }
        out << "\n";

        // What the subscribers answered to the axis queries, per kind.
        for (int k = 0; k < axisKindCount; ++k) {
            std::string answers;
            for (int q = 0; q < axisQueryCount; ++q) {
                bool any = false;
                float lo = 0.0f;
                float hi = 0.0f;
                for (const AxisRecord& a : s.axes) {
                    if (kindIndex(a.kind) != k || !a.answered[q]) continue;
                    lo = any ? std::min(lo, a.answers[q]) : a.answers[q];
                    hi = any ? std::max(hi, a.answers[q]) : a.answers[q];
                    any = true;
                }
                if (!any) continue;
                const bool angle = q == insertionAngleQuery;
                const double scale = angle ? degreesPerRadian : 1.0;
                answers += "  " + std::to_string(axisQueryIds[q]) + " = " + formatted("%.7g", lo * scale) +
                           (lo == hi ? "" : formatted(" to %.7g", hi * scale)) + (angle ? " deg" : "");
            }
            if (!answers.empty()) out << "  answered for " << axisKindName(kindAt(k)) << " axes:" << answers << "\n";
        }

        if (!onePlant) continue;
        bool heading = false;
        for (const AxisRecord& a : s.axes) {
            if (a.kind != AxisKind::leaf) continue;
            if (!heading) {
                out << "  leaf                   age  elements   bend deg  table   twist deg  table\n";
                heading = true;
            }
            const LeafTurn turn = leafTurn(s, a);
            char line[160];
            std::snprintf(line, sizeof line, "  %-20s %5.1f %9d   %8.1f %s   %9.1f %s\n", describeAxis(plan, a.axis).c_str(),
                          double(a.age), a.elements, turn.bending * degreesPerRadian,
                          tableText(plugin, &PemloPlugin::bendAngle, a.age).c_str(), turn.torsion * degreesPerRadian,
                          tableText(plugin, &PemloPlugin::torsionAngle, a.age).c_str());
            out << line;
        }
    }
}

}  // namespace grow
