// Runs every benchmark with its repetitions interleaved, so that the two sides
// of every ratio bench/report draws are measured side by side in one run.
#include <benchmark/benchmark.h>
#include <vector>

#include "bench/bench_sets.h"

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    // Defaults first, so that the caller's flags override them.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char minTime[] = "--benchmark_min_time=0.05";
    static char onlyRepetitions[] = "--benchmark_report_aggregates_only=false";
    args.insert(args.begin() + 1, {repetitions, interleave, minTime, onlyRepetitions});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    registerCaseBenchmarks();
    registerThreadBenchmarks();
#ifdef PEMLO_BENCH_WITH_GROW
    registerPlantBenchmarks();
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
