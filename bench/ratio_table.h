// Collects every repetition of every benchmark of one run and prints the one
// table of ratios: medians side by side, the spread of each beside it.
#ifndef PEMLO_BENCH_RATIO_TABLE_H
#define PEMLO_BENCH_RATIO_TABLE_H

#include <benchmark/benchmark.h>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// What one benchmark measured over its repetitions.
struct Measured {
    std::vector<double> nsPerMessage;      // real time per iteration
    std::vector<double> messagesPerSecond;  // all threads together
};

// The median and the interquartile range relative to it.
struct Summary {
    double median = 0.0;
    double spread = 0.0;
    bool present = false;
};
Summary summarise(std::vector<double> values);

class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;

    const std::map<std::string, Measured>& results() const { return measured; }
    const std::vector<std::string>& failures() const { return errors; }

private:
    std::map<std::string, Measured> measured;
    std::vector<std::string> errors;
};

// How a row judges its ratio.
struct Goal {
    enum Kind { none, atMost, above, atLeast } kind = none;
    double bound = 0.0;
    std::string text() const;
    bool met(double ratio) const;
};

// One row: A against B. A time row compares ns per message (ratio A/B);
// a throughput row compares messages per second of A with `scale` times B's.
struct Row {
    std::string label;
    std::string a;
    std::string b;
    Goal goal;
    bool throughput = false;
    double scale = 1.0;
    std::string note;  // said in place of a goal, e.g. beyond the cores available
};

// Instructions per message by benchmark name, from the counting driver.
using InstructionCounts = std::map<std::string, double>;
InstructionCounts readInstructionCounts(const std::string& path);

// Prints the table, and when `tsv` is given one line a row there too (label,
// time ratio, instruction ratio, goal, A's median and its unit, tab-separated);
// returns the number of goals missed.
int printTable(std::ostream& out, const std::vector<Row>& rows, const std::map<std::string, Measured>& results,
               const InstructionCounts& counts, std::ostream* tsv = nullptr);

#endif
