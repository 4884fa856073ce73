// The one table of ratios printed at the end of a benchmark run.
#include "bench/ratio_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Interpolates linearly between the two nearest values. The input must be sorted and not empty,
// since size() - 1 would wrap around. For 10, 20, 30, 40 and q = 0.25, the position is 0.75, which
// gives 10 + 10 * 0.75 = 17.5.
double quantile(const std::vector<double>& sorted, double q)
{
    const double at = q * static_cast<double>(sorted.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(at));
    // The cap keeps the upper index in range for a single value or q = 1.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double share = at - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * share;
}

// The pattern must take exactly one double; text beyond 63 characters is cut.
std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A median in the row's unit, with its spread.
std::string cell(const Summary& s, bool throughput)
{
    if (!s.present) return "missing";
    // The spread is the whole interquartile range over the median, so half of it in percent is 50
    // times the value: 0.6 prints as ±30%.
    const std::string value = throughput ? format("%.2f M/s", s.median / 1e6) : format("%.1f ns", s.median);
    return value + format(" ±%.0f%%", 50.0 * s.spread);
}

std::string instructions(const InstructionCounts& counts, const std::string& name)
{
    const auto it = counts.find(name);
    if (it == counts.end()) return "-";
    return format("%.0f", it->second);
}

// Instructions of A over those of B, when both were counted.
std::string instructionRatio(const InstructionCounts& counts, const Row& row)
{
    // B's count is multiplied by the row's scale, as in the time ratio. A zero count for B gives
    // "-" instead of a division by zero.
    const auto a = counts.find(row.a);
    const auto b = counts.find(row.b);
    if (a == counts.end() || b == counts.end() || !(b->second > 0.0)) return "-";
    return format("%.2f", a->second / (row.scale * b->second));
}

// Text wider than its column is not cut; it pushes the rest of the line to the right.
void pad(std::ostream& out, const std::string& text, std::size_t width)
{
    out << text;
    for (std::size_t i = text.size(); i < width; ++i) out << ' ';
}

}  // namespace

// Takes its own copy to sort. Without values, present stays false, which the table shows as
// "missing"; a median of zero gives a spread of zero, avoiding the division.
Summary summarise(std::vector<double> values)
{
    Summary s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.present = true;
    s.median = quantile(values, 0.5);
    s.spread = s.median > 0.0 ? (quantile(values, 0.75) - quantile(values, 0.25)) / s.median : 0.0;
    return s;
}

// Returning true lets the run go ahead; the context itself is not printed.
bool CollectingReporter::ReportContext(const Context&) { return true; }

void CollectingReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // The library's own aggregates, such as mean and median, are skipped, because they would
        // otherwise count as extra samples in the medians taken here.
        if (run.run_type != Run::RT_Iteration) continue;
        // The function name carries no argument or repetition suffix, so all repetitions of a
        // benchmark gather under the name it was registered with.
        const std::string name = run.run_name.function_name;
        if (run.error_occurred) {
            errors.push_back(name + ": " + run.error_message);
            continue;
        }
        Measured& m = measured[name];
        // The adjusted time is per iteration in the run's own unit, and the multiplier is that
        // unit's count per second. A run of 2.5 ms becomes 2.5 * 1e9 / 1e3 = 2.5e6 ns.
        m.nsPerMessage.push_back(run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit));
        // This counter exists only where the benchmark set its items processed.
        const auto rate = run.counters.find("items_per_second");
        if (rate != run.counters.end()) m.messagesPerSecond.push_back(rate->second.value);
        std::cerr << '.' << std::flush;
    }
}

std::string Goal::text() const
{
    switch (kind) {
    case atMost: return format("<= %.2f", bound);
    case above: return format("> %.2f", bound);
    case atLeast: return format(">= %.2f", bound);
    case none: break;
    }
    return "";
}

bool Goal::met(double ratio) const
{
    // Compares the unrounded ratio, so 1.052 misses a bound of 1.05 although the table prints it
    // as 1.05.
    switch (kind) {
    case atMost: return ratio <= bound;
    case above: return ratio > bound;
    case atLeast: return ratio >= bound;
    case none: break;
    }
    return true;
}

// Reads pairs of a name without spaces and a number, stopping at the first that does not parse. A
// file that cannot be opened gives an empty map, and a repeated name keeps its last number.
InstructionCounts readInstructionCounts(const std::string& path)
{
    InstructionCounts counts;
    std::ifstream file(path.c_str());
    std::string name;
    double perMessage = 0.0;
    while (file >> name >> perMessage) counts[name] = perMessage;
    return counts;
}

int printTable(std::ostream& out, const std::vector<Row>& rows, const std::map<std::string, Measured>& results,
               const InstructionCounts& counts, std::ostream* tsv)
{
    const std::size_t widths[] = {50, 20, 20, 8, 12, 9, 7, 8, 16};
    const char* heads[] = {"A against B", "A", "B", "ratio", "A-B", "goal", "met", "i-ratio", "instr/msg A | B"};
    for (std::size_t c = 0; c < 9; ++c) pad(out, heads[c], widths[c]);
    out << '\n';
    for (std::size_t c = 0; c < 9; ++c) pad(out, std::string(widths[c] - 1, '-'), widths[c]);
    out << '\n';

    int missed = 0;
    for (const Row& row : rows) {
        // An unknown name, including the empty B of a row that stands alone, gives a summary that
        // is not present.
        const auto pick = [&](const std::string& name) {
            const auto it = results.find(name);
            if (it == results.end()) return Summary();
            return summarise(row.throughput ? it->second.messagesPerSecond : it->second.nsPerMessage);
        };
        const Summary a = pick(row.a);
        const Summary b = pick(row.b);
        std::string ratio = "-";
        std::string difference = "-";
        std::string met = "-";
        if (a.present && b.present && b.median > 0.0) {
            // With A at 30 M/s, B at 10 M/s and a scale of 4, the ratio is 30 / (4 * 10) = 0.75.
            const double r = a.median / (row.scale * b.median);
            ratio = format("%.2f", r);
            difference = row.throughput ? "" : format("%+.1f ns", a.median - b.median);
            // A row with a note is never judged, so it cannot add to the misses; neither can a row
            // lacking either result.
            if (row.goal.kind != Goal::none && row.note.empty()) {
                const bool ok = row.goal.met(r);
                met = ok ? "yes" : "NO";
                if (!ok) ++missed;
            }
        }
        pad(out, row.label, widths[0]);
        pad(out, cell(a, row.throughput), widths[1]);
        pad(out, row.b.empty() ? "" : cell(b, row.throughput), widths[2]);
        pad(out, ratio, widths[3]);
        pad(out, difference, widths[4]);
        pad(out, row.note.empty() ? row.goal.text() : row.note, widths[5]);
        pad(out, met, widths[6]);
        pad(out, row.throughput ? "-" : instructionRatio(counts, row), widths[7]);
        out << instructions(counts, row.a);
        if (!row.b.empty()) out << " | " << instructions(counts, row.b);
        out << '\n';
        if (tsv != nullptr) {
            *tsv << row.label << '\t' << ratio << '\t' << (row.throughput ? "-" : instructionRatio(counts, row)) << '\t'
                 << (row.goal.kind == Goal::none ? "-" : row.goal.text()) << '\t'
                 << (a.present ? format("%.6g", a.median) : "-") << '\t' << (row.throughput ? "M/s" : "ns") << '\n';
        }
    }
    return missed;
}
