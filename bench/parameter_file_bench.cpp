// The parameter file at scale: reading it through a file stream, checking it, checking the leaf shapes at
// every knot and plotting it, by table size.
#include <benchmark/benchmark.h>

#include <unistd.h>  // getpid
#include <cstdio>    // std::remove
#include <fstream>
#include <string>

#include "plugin/ParameterFile.h"
#include "plugin/Pemlo.h"
#include "tools/check/Check.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/Findings.h"
#include "tools/check/LeafShapeFindings.h"
#include "tools/check/Plot.h"

namespace {

// The usual file with a bend_angle table of `pairs` pairs, written once per size.
std::string fileWithPairs(long pairs)
{
    // The process id keeps two runs at the same time off each other's files; main rebuilds this
    // same name to delete them, so the two must stay alike.
    const std::string path =
        "/tmp/pemlo-bench-" + std::to_string(::getpid()) + "-" + std::to_string(pairs) + ".param";
    // Google Benchmark may call a benchmark function several times while it settles the iteration
    // count, and the four benchmarks share sizes, so a file already there is reused.
    std::ifstream existing(path);
    if (existing) return path;
    std::string text = check::parameterFileTemplate();
    // The span replaced runs from the first "bend_angle" up to, but not including, the first
    // "zone_length", so the template must hold both names in that order.
    const std::size_t from = text.find("bend_angle");
    const std::size_t to = text.find("zone_length");
    std::string table = "bend_angle " + std::to_string(pairs) + "\n";
    // Ages rise by one and angles repeat from 0 to 89: pair 89 is "89 89", pair 90 is "90 0".
    for (long i = 0; i < pairs; ++i) table += std::to_string(i) + " " + std::to_string(i % 90) + "\n";
    text.replace(from, to - from, table);
    std::ofstream(path) << text;
    return path;
}

// Its address alone serves as the owner handed to the plug-in; the value is not read here.
char owner;

void readThroughFileStream(benchmark::State& state)
{
    const std::string path = fileWithPairs(state.range(0));
    for (auto _ : state) {
        // Stream, report and plug-in are built and destroyed within the iteration, so opening the
        // file and tearing down the object count in the time.
        std::ifstream in(path);
        ParameterReadReport report;
        PemloPlugin plugin(in, &owner, report);
        benchmark::DoNotOptimize(plugin.bendAngle.points.data());
    }
    // Counts table pairs as items, so the rates of different sizes compare directly: 5 iterations
    // at 1000 pairs are 5000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void checkWholeFile(benchmark::State& state)
{
    const std::string path = fileWithPairs(state.range(0));
    for (auto _ : state) {
        const std::vector<check::Finding> findings = check::checkParameterFile(path);
        benchmark::DoNotOptimize(findings.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// pemlo-check's leaf shapes: the bend tables read at each of their knots' ages,
// a look-up each, once the file is read.
void leafShapesAtEveryKnot(benchmark::State& state)
{
    const check::CheckedFile file = check::checkFile(fileWithPairs(state.range(0)));
    for (auto _ : state) {
        const std::vector<check::Finding> findings = check::leafShapeFindings(file);
        benchmark::DoNotOptimize(findings.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void plotWholeFile(benchmark::State& state)
{
    // File and ages are prepared before the loop, leaving the drawing alone in the time. The next
    // line dereferences the plug-in, so the check must have produced one.
    const check::CheckedFile file = check::checkFile(fileWithPairs(state.range(0)));
    const std::vector<float> ages = check::defaultPlotAges(*file.plugin);
    for (auto _ : state) {
        const std::string svg = check::plotSvg(file, ages);
        benchmark::DoNotOptimize(svg.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Runs at 1000, 10000, 100000 and 1000000 pairs.
BENCHMARK(readThroughFileStream)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(checkWholeFile)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(leafShapesAtEveryKnot)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(plotWholeFile)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Steps through the same sizes as the registrations above; a size added there needs removing
    // here too. A filtered run may not have written all four, and a failed remove is ignored.
    for (long pairs = 1000; pairs <= 1000000; pairs *= 10) {
        std::remove(
            ("/tmp/pemlo-bench-" + std::to_string(::getpid()) + "-" + std::to_string(pairs) + ".param")
                .c_str());
    }
    return 0;
}
