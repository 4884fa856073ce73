// The calibration's cost: one evaluation of the objective and whole fits, on one core and on several.
//
// The leaves come from the folder named by PEMLO_FIT_BENCH_DATA (leaves.csv and
// midribs.csv as the measured wheat files name their columns), by default the
// 121 leaves shipped for the tests. Point it at the whole measured set to time
// the 571-leaf fit:
//   PEMLO_FIT_BENCH_DATA=/path/to/wheat-midribs build/bench/bench/pemlo_fit_bench
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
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

void countLeaves(benchmark::State& state, std::size_t leaves)
{
    state.counters["leaves"] = static_cast<double>(leaves);
    state.counters["leaf/s"] = benchmark::Counter(static_cast<double>(leaves * state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// One evaluation of the objective over every leaf: the law for each leaf's
// 30 elements, its drawing and its best insertion angle.
void BM_ObjectiveOverAllLeaves(benchmark::State& state)
{
    const std::vector<fit::PreparedLeaf> leaves = fit::prepareLeaves(benchLeaves());
    fit::LawModel model(baseParameters());
    model.set(benchLaw());
    for (auto _ : state) {
        benchmark::DoNotOptimize(fit::meanSquaredError(model, leaves, 30, fit::Drawing::host));
    }
    countLeaves(state, leaves.size());
}
BENCHMARK(BM_ObjectiveOverAllLeaves)->Unit(benchmark::kMicrosecond);

// The evaluation as the fit ran it before the fast kernel and the stepped
// insertion search, kept here as the yardstick: the plug-in's computeBending for
// every element, its tables read each time, and for leaves past the vertical a
// golden-section search of 16 steps over 40 degrees, one drawing each.
double hostSquaredDistance(const fit::ElementTurns& turns, const fit::PreparedLeaf& leaf, double insertion)
{
    thread_local fit::Polyline drawn, samples;
    fit::drawMidrib(turns, leaf.length, insertion, fit::Drawing::host, drawn);
    fit::sampleEqualSegments(drawn, fit::comparedPoints, samples);
    return fit::squaredDistance(samples, leaf.samples);
}

double goldenSectionError(const std::vector<float>& angles, const fit::PreparedLeaf& leaf)
{
    thread_local fit::ElementTurns turns;
    thread_local fit::Polyline drawn, samples;
    turns.set(angles);
    fit::drawMidrib(turns, leaf.length, 0.0, fit::Drawing::plain, drawn);
    fit::sampleEqualSegments(drawn, fit::comparedPoints, samples);
    const fit::BestTurn turn = fit::bestTurn(samples, leaf.samples);
    double bestValue = turn.squaredDistance;
    if (fit::passesVertical(angles, turn.angle)) {
        constexpr double degree = 0.017453292519943295;
        bestValue = hostSquaredDistance(turns, leaf, turn.angle);
        const double golden = 0.6180339887498949;
        double low = turn.angle - 20.0 * degree;
        double high = turn.angle + 20.0 * degree;
        double a = high - golden * (high - low);
        double b = low + golden * (high - low);
        double fa = hostSquaredDistance(turns, leaf, a);
        double fb = hostSquaredDistance(turns, leaf, b);
        for (int step = 0; step < 16; ++step) {
            if (fa < fb) {
                high = b;
                b = a;
                fb = fa;
                a = high - golden * (high - low);
                fa = hostSquaredDistance(turns, leaf, a);
            } else {
                low = a;
                a = b;
                fa = fb;
                b = low + golden * (high - low);
                fb = hostSquaredDistance(turns, leaf, b);
            }
        }
        bestValue = std::fmin(bestValue, std::fmin(fa, fb));
    }
    return 100.0 * std::sqrt(bestValue / fit::comparedPoints) / leaf.length;
}

void BM_ObjectiveOverAllLeavesAsBefore(benchmark::State& state)
{
    const std::vector<fit::PreparedLeaf> leaves = fit::prepareLeaves(benchLeaves());
    fit::LawModel model(baseParameters());
    model.set(benchLaw());
    std::vector<float> angles;
    for (auto _ : state) {
        double sum = 0.0;
        for (const fit::PreparedLeaf& leaf : leaves) {
            model.bendingAnglesByPlugin(30, leaf.length, leaf.age, angles);
            const double e = goldenSectionError(angles, leaf);
            sum += e * e;
        }
        benchmark::DoNotOptimize(sum);
    }
    countLeaves(state, leaves.size());
}
BENCHMARK(BM_ObjectiveOverAllLeavesAsBefore)->Unit(benchmark::kMicrosecond);

// A fit of every leaf (no hold-out) on `threads` threads, with `options` for the search.
void fitAllLeaves(benchmark::State& state, fit::CalibrationOptions options)
{
    options.law.baseParameters = baseParameters();
    options.law.threads = static_cast<int>(state.range(0));
    double objective = 0.0;
    int reached = 0;
    int evaluations = 0;
    for (auto _ : state) {
        const fit::Calibration c = fit::calibrate(benchLeaves(), options);
        objective = c.fit.objective;
        reached = c.fit.startsReachingBest;
        evaluations = c.fit.evaluations;
    }
    state.counters["leaves"] = static_cast<double>(benchLeaves().size());
    state.counters["objective"] = objective;
    state.counters["starts_at_best"] = reached;
    state.counters["evaluations"] = evaluations;
}

// The tool's default search: 8 starts.
void BM_DefaultFit(benchmark::State& state)
{
    fitAllLeaves(state, fit::CalibrationOptions());
}
BENCHMARK(BM_DefaultFit)->Arg(1)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The faster search: 12 starts, each one's global stage of 5000 evaluations on
// 80 leaves spread over the ages, and only the best 2 polished.
void BM_ScreenedFit(benchmark::State& state)
{
    fit::CalibrationOptions options;
    options.law.starts = 12;
    options.law.globalLeaves = 80;
    options.law.globalEvaluations = 5000;
    options.law.polishedStarts = 2;
    fitAllLeaves(state, options);
}
BENCHMARK(BM_ScreenedFit)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
