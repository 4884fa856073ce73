// The calibration's cost: one evaluation of the objective and whole fits, on one core and on many, each as a
// ratio to the evaluation the fit ran before the fast kernel, measured in the same run.
//
// The leaves come from the folder named by PEMLO_FIT_BENCH_DATA (leaves.csv and
// midribs.csv as the measured wheat files name their columns), by default all 571
// measured leaves in bench/data/wheat-midribs; the tests' 121 leaves time a smaller fit:
//   PEMLO_FIT_BENCH_DATA=tests/data/wheat-midribs build/bench/bench/pemlo_fit_bench
// PEMLO_FIT_BENCH_THREADS sets the many-thread cases' threads (default: one per core).
// bench/report runs the objective and the default fit on every run. BM_DefaultFitAsBefore and
// BM_LawSearchAsBefore run the search as it was before its global stage took a subsample of the
// leaves, and the cases after them give their evaluations and objective as ratios to them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "tools/fit/Calibration.h"

namespace {

std::string dataFolder()
{
    const char* folder = std::getenv("PEMLO_FIT_BENCH_DATA");
    return folder != nullptr ? folder : PEMLO_FIT_BENCH_DEFAULT_DATA;
}

int manyThreads()
{
    const char* threads = std::getenv("PEMLO_FIT_BENCH_THREADS");
    const int asked = threads != nullptr ? std::atoi(threads) : 0;
    return asked > 0 ? asked : static_cast<int>(std::thread::hardware_concurrency());
}

const std::vector<fit::MeasuredLeaf>& benchLeaves()
{
    static const std::vector<fit::MeasuredLeaf> leaves = [] {
        fit::MidribSource source;
        source.midribs = dataFolder() + "/midribs.csv";
        source.leaves = dataFolder() + "/leaves.csv";
        source.columns.leaf = "inerv";
        source.columns.x = "xr";
        source.columns.y = "yr";
        source.columns.plant = {"Source", "plant"};
        return fit::readMidribs(source);
    }();
    return leaves;
}

std::string baseParameters()
{
    std::ifstream in(PEMLO_FIT_BENCH_BASE);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fit::LawValues benchLaw()
{
    fit::LawValues law;
    law.bendZoneCenter = 0.4f;
    law.bendZoneShare = 0.8f;
    law.knots = fit::knotsFromAges(benchLeaves(), 5);
    law.angleDegrees = {5.0f, 10.0f, 20.0f, 60.0f, 100.0f};
    law.zoneLength = {0.6f, 0.5f, 0.4f, 0.2f, 0.1f};
    return law;
}

// One evaluation of the objective over every leaf: the law for each leaf's
// 30 elements, its drawing and its best insertion angle; as the fit runs it, or
// as it ran it before the fast kernel.
void objective(benchmark::State& state, bool asBefore)
{
    const std::vector<fit::PreparedLeaf> leaves = fit::prepareLeaves(benchLeaves());
    fit::LawModel model(baseParameters());
    model.set(benchLaw());
    fit::LawFitOptions options;
    options.asBefore = asBefore;
    double value = 0.0;
    for (auto _ : state) {
        value = fit::meanLoss(model, leaves, options);
        benchmark::DoNotOptimize(value);
    }
    state.counters["leaves"] = static_cast<double>(leaves.size());
    state.counters["objective"] = value;
}

void BM_Objective(benchmark::State& state)
{
    objective(state, false);
}
BENCHMARK(BM_Objective)->Unit(benchmark::kMicrosecond);

void BM_ObjectiveAsBefore(benchmark::State& state)
{
    objective(state, true);
}
BENCHMARK(BM_ObjectiveAsBefore)->Unit(benchmark::kMicrosecond);

// What a fit's case measured, kept for the cases after it that compare with it.
struct FitFigures {
    double objective = 0.0;
    double evaluations = 0.0;
};

std::map<std::string, FitFigures>& fitFigures()
{
    static std::map<std::string, FitFigures> figures;
    return figures;
}

// The counters of a fit: its objective, and its evaluations counted as
// evaluations of the objective over all its leaves (one on the global stage's
// subsample counts its share of the leaves), with the calls of the objective
// beside them. With `yardstick`, a case measured before in this run, the
// ratios of both to it.
void fitCounters(benchmark::State& state, const fit::LawFitResult& r, std::size_t leaves,
                 const std::string& name, const std::string& yardstick)
{
    FitFigures f;
    f.objective = r.objective;
    f.evaluations = std::round(static_cast<double>(r.leafEvaluations) / static_cast<double>(leaves));
    fitFigures()[name] = f;
    state.counters["leaves"] = static_cast<double>(leaves);
    state.counters["objective"] = f.objective;
    state.counters["starts_at_best"] = r.startsReachingBest;
    state.counters["evaluations"] = f.evaluations;
    state.counters["objective_calls"] = r.evaluations;
    const auto before = fitFigures().find(yardstick);
    if (!yardstick.empty() && before != fitFigures().end() && before->second.evaluations > 0.0) {
        state.counters["evaluations_vs_before"] = f.evaluations / before->second.evaluations;
        state.counters["objective_vs_before"] = f.objective / before->second.objective;
    }
}

// A fit of every leaf (no hold-out) on `threads` threads, with `options` for the search.
void fitAllLeaves(benchmark::State& state, fit::CalibrationOptions options, int threads,
                  const std::string& name = "", const std::string& yardstick = "")
{
    options.law.baseParameters = baseParameters();
    options.law.threads = threads;
    fit::LawFitResult result;
    for (auto _ : state) result = fit::calibrate(benchLeaves(), options).fit;
    fitCounters(state, result, benchLeaves().size(), name, yardstick);
    state.counters["threads"] = threads;
}

// The search as it ran before its global stage took a subsample of the leaves
// and before the bounded walk of the hanging leaves' insertion angles: every
// leaf on the global stage, every start wholly polished, golden section for
// the leaves past 8 rigid pieces.
void searchAsBefore(fit::LawFitOptions& law)
{
    law.globalLeaves = 0;
    law.polishedStarts = 0;
    law.insertionAsBefore = true;
}

// The problem the fit solved before the zone and fold rules: a zone down to one element, no fold limit,
// with the search as it ran then.
fit::CalibrationOptions earlierProblem(bool asBefore)
{
    fit::CalibrationOptions options;
    searchAsBefore(options.law);
    options.law.minZoneElements = 1;
    options.law.maxElementTurnDegrees = 0.0;
    options.law.asBefore = asBefore;
    return options;
}

// The default search (8 starts) on the earlier problem, evaluated as before: the yardstick.
void BM_EarlierFitAsBefore(benchmark::State& state)
{
    fitAllLeaves(state, earlierProblem(true), state.range(0) == 1 ? 1 : manyThreads());
}
BENCHMARK(BM_EarlierFitAsBefore)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same search and problem with the fast evaluation: the same objective within the search's spread.
void BM_EarlierFit(benchmark::State& state)
{
    fitAllLeaves(state, earlierProblem(false), state.range(0) == 1 ? 1 : manyThreads());
}
BENCHMARK(BM_EarlierFit)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The tool's default fit with the search as it ran before (searchAsBefore): the
// yardstick of the default fit's evaluations and objective, registered before it.
void BM_DefaultFitAsBefore(benchmark::State& state)
{
    fit::CalibrationOptions options;
    searchAsBefore(options.law);
    fitAllLeaves(state, options, state.range(0) == 1 ? 1 : manyThreads(),
                 "BM_DefaultFitAsBefore/" + std::to_string(state.range(0)));
}
BENCHMARK(BM_DefaultFitAsBefore)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The tool's default fit: the zone of at least 3 elements, no element turned past 30 degrees. When
// BM_DefaultFitAsBefore ran on as many threads first, evaluations_vs_before and objective_vs_before
// give the ratios to it.
void BM_DefaultFit(benchmark::State& state)
{
    const std::string arg = std::to_string(state.range(0));
    fitAllLeaves(state, fit::CalibrationOptions(), state.range(0) == 1 ? 1 : manyThreads(),
                 "BM_DefaultFit/" + arg, "BM_DefaultFitAsBefore/" + arg);
}
BENCHMARK(BM_DefaultFit)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// One search of the law (5 knots, the squared loss) on every leaf, each at its
// own best insertion angle, on one thread (the argument 1) or every core (0):
// the fit's search alone, a fraction of the default fit's time, which also
// chooses among candidates on validation.
void lawSearch(benchmark::State& state, bool asBefore)
{
    fit::LawFitOptions options;
    options.baseParameters = baseParameters();
    options.threads = state.range(0) == 1 ? 1 : manyThreads();
    options.knots = fit::knotsFromAges(benchLeaves(), 5);
    if (asBefore) searchAsBefore(options);
    const std::vector<fit::PreparedLeaf> leaves = fit::prepareLeaves(benchLeaves());
    fit::LawFitResult result;
    for (auto _ : state) result = fit::fitLaw(leaves, options);
    const std::string arg = "/" + std::to_string(state.range(0));
    fitCounters(state, result, leaves.size(), (asBefore ? "BM_LawSearchAsBefore" : "BM_LawSearch") + arg,
                asBefore ? "" : "BM_LawSearchAsBefore" + arg);
    state.counters["threads"] = options.threads;
}

void BM_LawSearchAsBefore(benchmark::State& state)
{
    lawSearch(state, true);
}
BENCHMARK(BM_LawSearchAsBefore)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The default search, with evaluations_vs_before and objective_vs_before when BM_LawSearchAsBefore ran first.
void BM_LawSearch(benchmark::State& state)
{
    lawSearch(state, false);
}
BENCHMARK(BM_LawSearch)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Keeps each case's real time and objective, then prints the ratios to the yardsticks.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            Measured& m = measured[run.benchmark_name()];
            m.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto found = run.counters.find("objective");
            if (found != run.counters.end()) m.objective = found->second.value;
            const auto counted = run.counters.find("evaluations");
            if (counted != run.counters.end()) m.evaluations = counted->second.value;
        }
    }

    void printRatios() const
    {
        std::printf("\nratios to the evaluation as before, from this run (time; objective):\n");
        ratio("BM_Objective", "BM_ObjectiveAsBefore", false);
        for (const char* threads : {"/1", "/0"}) {
            const std::string yardstick =
                std::string("BM_EarlierFitAsBefore") + threads + "/iterations:1/real_time";
            ratio(std::string("BM_EarlierFit") + threads + "/iterations:1/real_time", yardstick, true);
            ratio(std::string("BM_DefaultFit") + threads + "/iterations:1/real_time", yardstick, false);
            ratio(std::string("BM_DefaultFit") + threads + "/iterations:1/real_time",
                  std::string("BM_DefaultFitAsBefore") + threads + "/iterations:1/real_time", true);
        }
        for (const char* threads : {"/1", "/0"}) {
            ratio(std::string("BM_LawSearch") + threads + "/iterations:1/real_time",
                  std::string("BM_LawSearchAsBefore") + threads + "/iterations:1/real_time", true);
        }
    }

private:
    struct Measured {
        double seconds = 0.0;
        double objective = 0.0;
        double evaluations = 0.0;
    };

    void ratio(const std::string& name, const std::string& yardstick, bool sameProblem) const
    {
        const auto a = measured.find(name);
        const auto b = measured.find(yardstick);
        if (a == measured.end() || b == measured.end() || b->second.seconds <= 0.0) return;
        std::printf("  %-48s %7.3f x the time of %s", name.c_str(), a->second.seconds / b->second.seconds,
                    yardstick.c_str());
        if (sameProblem && b->second.objective > 0.0) {
            std::printf("; objective %.4f against %.4f (%+.2f %%)", a->second.objective, b->second.objective,
                        100.0 * (a->second.objective / b->second.objective - 1.0));
            if (a->second.evaluations > 0.0 && b->second.evaluations > 0.0) {
                std::printf("; evaluations %.0f against %.0f (%.3f x)", a->second.evaluations,
                            b->second.evaluations, a->second.evaluations / b->second.evaluations);
            }
        }
        std::printf("\n");
    }

    std::map<std::string, Measured> measured;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
