// Runs every benchmark once, repetitions interleaved, and prints one table of ratios.
#include <benchmark/benchmark.h>
#include <sched.h>  // sched_getaffinity
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_sets.h"
#include "bench/ratio_table.h"

namespace {

Goal atMost(double bound) { return Goal{Goal::atMost, bound}; }
Goal above(double bound) { return Goal{Goal::above, bound}; }
Goal atLeast(double bound) { return Goal{Goal::atLeast, bound}; }

Row row(const std::string& label, const std::string& a, const std::string& b, Goal goal = Goal())
{
    Row r;
    r.label = label;
    r.a = a;
    r.b = b;
    r.goal = goal;
    return r;
}

std::vector<Row> tableRows(int cores, bool withPlant)
{
    std::vector<Row> rows;
    for (int n : dispatchSizes) {
        const std::string size = std::to_string(n);
        const std::string at = "/" + size;
        const std::string tag = "dispatch " + size + ": ";
        const bool small = n <= 4;
        const Goal nearFloor = small ? atMost(2.5) : Goal();
        const Goal beatsSigc = small ? above(1.0) : Goal();
        rows.push_back(row(tag + "channel, null owner / floor", "dispatch/channel-null" + at, "dispatch/floor" + at, nearFloor));
        rows.push_back(row(tag + "channel, owner / floor", "dispatch/channel-owner" + at, "dispatch/floor" + at, nearFloor));
        rows.push_back(row(tag + "Signals2 / channel, null owner", "dispatch/signals2" + at, "dispatch/channel-null" + at, atLeast(3.0)));
        rows.push_back(row(tag + "Signals2 / channel, owner", "dispatch/signals2" + at, "dispatch/channel-owner" + at, atLeast(3.0)));
        rows.push_back(row(tag + "libsigc++ / channel, null owner", "dispatch/sigc" + at, "dispatch/channel-null" + at, beatsSigc));
        rows.push_back(row(tag + "libsigc++ / channel, owner", "dispatch/sigc" + at, "dispatch/channel-owner" + at, beatsSigc));
    }
    for (int n : dispatchSizes) {
        const std::string at = "/" + std::to_string(n);
        const std::string tag = "cost " + std::to_string(n) + ": ";
        rows.push_back(row(tag + "ordered map walk / floor vector", "ladder/map-walk" + at, "dispatch/floor" + at));
        rows.push_back(row(tag + "+ flag, null, owner tests", "ladder/filtered" + at, "ladder/map-walk" + at));
        rows.push_back(row(tag + "+ exception isolation", "ladder/isolated" + at, "ladder/filtered" + at));
        rows.push_back(row(tag + "+ re-find by key after each call", "ladder/refind" + at, "ladder/isolated" + at));
        rows.push_back(row(tag + "+ erase pass = notify()", "dispatch/channel-null" + at, "ladder/refind" + at));
        rows.push_back(row(tag + "erase pass alone", "ladder/erase-pass" + at, ""));
        rows.push_back(row(tag + "proposed notify() / floor", "ladder/proposed" + at, "dispatch/floor" + at, n <= 4 ? atMost(2.5) : Goal()));
        rows.push_back(row(tag + "proposed notify() / today's", "ladder/proposed" + at, "dispatch/channel-null" + at));
    }
    for (int n : withdrawnSizes) {
        const std::string at = "/" + std::to_string(n);
        const std::string tag = "withdrawn " + std::to_string(n) + ": ";
        rows.push_back(row(tag + "notify(), half erased", "withdrawn/notify" + at, ""));
        if (n <= restartingUpTo) {
            rows.push_back(row(tag + "restarting pass / single pass", "withdrawn/restarting" + at, "withdrawn/notify" + at));
        }
    }
    rows.push_back(row("position: plug-in / host-call floor", "position/plugin", "position/floor", atMost(1.3)));
    rows.push_back(row("position: plug-in / arithmetic floor", "position/plugin", "position/arithmetic"));
    rows.push_back(row("length: plug-in end to end / floor", "length/plugin", "length/floor"));
    rows.push_back(row("diameter: plug-in end to end / floor", "diameter/plugin", "diameter/floor"));
    rows.push_back(row("axis query: plug-in end to end / floor", "axis-query/plugin", "axis-query/floor"));
    for (int t : threadCounts) {
        const std::string name = "threads/" + std::to_string(t);
        if (t == 1) {
            Row single = row("threads 1: positions, one thread", name, "");
            single.throughput = true;
            rows.push_back(single);
            continue;
        }
        Row scaled = row("threads " + std::to_string(t) + ": throughput / (" + std::to_string(t) + " x one)", name,
                         "threads/1", atLeast(0.8));
        scaled.throughput = true;
        scaled.scale = static_cast<double>(t);
        if (t > cores) scaled.note = "> cores";
        rows.push_back(scaled);
    }
    for (int t : threadCounts) {
        if (t == 1) continue;
        const std::string ts = std::to_string(t);
        Row machine = row("threads " + ts + ": host matrix work alone, same", "threads-floor/" + ts, "threads-floor/1");
        machine.throughput = true;
        machine.scale = static_cast<double>(t);
        rows.push_back(machine);
    }
    if (withPlant) {
        Row plant = row("whole plant, 1M elements: with plug-in / without", "plant/plugin", "plant/no-plugin");
        plant.throughput = true;
        rows.push_back(plant);
    }
    return rows;
}

// Takes `flag`FILE (e.g. "--counts=") out of the arguments; the rest go to
// Google Benchmark.
std::string takePath(std::vector<char*>& args, const char* flag)
{
    std::string path;
    const std::size_t length = std::strlen(flag);
    for (auto it = args.begin(); it != args.end();) {
        if (std::strncmp(*it, flag, length) == 0) {
            path = *it + length;
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    return path;
}

// The cores this process may run on, as nproc counts them.
int coresAvailable()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    const std::string countsPath = takePath(args, "--counts=");
    const std::string tsvPath = takePath(args, "--tsv=");

    // Defaults first, so that the caller's flags override them.
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char minTime[] = "--benchmark_min_time=0.1";
    args.insert(args.begin() + 1, {repetitions, interleave, minTime});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    registerDispatchBenchmarks();
    registerNotificationBenchmarks();
    registerThreadBenchmarks();
#ifdef PEMLO_BENCH_WITH_GROW
    registerPlantBenchmarks();
    const bool plantBenchmarks = true;
#else
    const bool plantBenchmarks = false;
#endif

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cerr << '\n';
    benchmark::Shutdown();

    const int cores = coresAvailable();
    const InstructionCounts counts = countsPath.empty() ? InstructionCounts() : readInstructionCounts(countsPath);
    std::cout << "Medians of the repetitions, each ± half its interquartile range; ratio = A / B"
              << " (thread rows: A / (T x B)); instructions per message from callgrind.\n"
              << "Cores available: " << cores << "\n\n";
    std::ofstream tsv;
    if (!tsvPath.empty()) tsv.open(tsvPath.c_str());
    const int missed = printTable(std::cout, tableRows(cores, plantBenchmarks), reporter.results(), counts,
                                  tsv.is_open() ? &tsv : nullptr);
    std::cout << '\n' << (missed == 0 ? std::string("every goal met") : std::to_string(missed) + " goal(s) missed") << '\n';
    for (const std::string& e : reporter.failures()) std::cerr << "failed: " << e << '\n';
    return reporter.failures().empty() ? 0 : 1;
}
