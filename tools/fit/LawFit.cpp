// Fitting the law's coefficients and tables to many leaves at once: global search, then local polish.
#include "tools/fit/LawFit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

#include <nlopt.hpp>

#include "support/NumberText.h"
#include "tools/fit/Angles.h"

using support::floatText;

namespace fit {

namespace {

// The search runs on x = [centre, share, angles (degrees)..., zone lengths...].
LawValues lawFrom(const std::vector<double>& x, const std::vector<float>& knots)
{
    const std::size_t k = knots.size();
    LawValues law;
    law.bendZoneCenter = static_cast<float>(x[0]);
    law.bendZoneShare = static_cast<float>(x[1]);
    law.knots = knots;
    for (std::size_t i = 0; i < k; ++i) {
        law.angleDegrees.push_back(static_cast<float>(x[2 + i]));
        law.zoneLength.push_back(static_cast<float>(x[2 + k + i]));
    }
    return law;
}

void boundsOf(std::size_t knots, const LawBounds& b, std::vector<double>& low, std::vector<double>& high)
{
    low = {b.coefficientLow, b.coefficientLow};
    high = {b.coefficientHigh, b.coefficientHigh};
    low.insert(low.end(), knots, b.angleLow);
    high.insert(high.end(), knots, b.angleHigh);
    low.insert(low.end(), knots, b.zoneLow);
    high.insert(high.end(), knots, b.zoneHigh);
}

struct Problem {
    LawModel* model;
    const std::vector<PreparedLeaf>* leaves;
    const LawFitOptions* options;
    int evaluations = 0;
};

double objective(const std::vector<double>& x, std::vector<double>& /*gradient*/, void* data)
{
    Problem& p = *static_cast<Problem*>(data);
    ++p.evaluations;
    const LawValues law = lawFrom(x, p.options->knots);
    p.model->set(law);
    return meanSquaredError(*p.model, *p.leaves, p.options->elements, p.options->drawing) +
           smoothnessPenalty(law, p.options->smooth);
}

struct StartResult {
    std::vector<double> x;
    double objective = HUGE_VAL;
    int evaluations = 0;
};

// How far a start is taken.
enum class Stage {
    whole,    // global search, then the whole polish
    screen,   // global search, then a short quadratic polish to rank the starts
    polished  // the whole polish of a screened start
};

// Evaluations of the short polish that ranks screened starts.
constexpr int screenEvaluations = 300;

// One bounded search from x: `globalEvaluations` of a seeded controlled random
// search (x among its first points), then local polish, as far as `stage` says.
double search(LawModel& model, const std::vector<PreparedLeaf>& leaves,
              const std::vector<PreparedLeaf>& globalLeaves, const LawFitOptions& options,
              std::vector<double>& x, Stage stage, int& evaluations)
{
    std::vector<double> low, high;
    boundsOf(options.knots.size(), lawBounds(options.elements, options.bendUpward), low, high);
    const unsigned dimension = static_cast<unsigned>(low.size());
    Problem problem{&model, &leaves, &options};
    double value = HUGE_VAL;
    auto run = [&](nlopt::algorithm algorithm, int budget) {
        problem.leaves = algorithm == nlopt::GN_CRS2_LM ? &globalLeaves : &leaves;
        // A solver may hand back a point a rounding outside a bound, which the next refuses.
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::fmin(std::fmax(x[i], low[i]), high[i]);
        nlopt::opt o(algorithm, dimension);
        o.set_lower_bounds(low);
        o.set_upper_bounds(high);
        o.set_min_objective(objective, &problem);
        o.set_maxeval(budget);
        if (algorithm != nlopt::GN_CRS2_LM) o.set_ftol_rel(1e-10);
        try {
            o.optimize(x, value);
        } catch (const nlopt::roundoff_limited&) {
            // The best point so far stands.
        }
    };
    if (stage != Stage::polished && options.globalEvaluations > 0) {
        run(nlopt::GN_CRS2_LM, options.globalEvaluations);
    }
    run(nlopt::LN_BOBYQA, stage == Stage::screen ? screenEvaluations : options.localEvaluations);
    // The law is piecewise: a simplex search walks over the kinks where an
    // element enters or leaves the zone, then the quadratic model polishes again.
    for (int round = 0; round < 2 && stage != Stage::screen; ++round) {
        run(nlopt::LN_SBPLX, options.localEvaluations);
        run(nlopt::LN_BOBYQA, options.localEvaluations);
    }
    evaluations += problem.evaluations;
    return value;
}

// At most `count` of the leaves, evenly spaced in the order of their ages.
std::vector<PreparedLeaf> spreadOverAges(const std::vector<PreparedLeaf>& leaves, int count)
{
    if (count <= 0 || leaves.size() <= static_cast<std::size_t>(count)) return leaves;
    std::vector<std::size_t> order(leaves.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return leaves[a].age < leaves[b].age; });
    std::vector<PreparedLeaf> chosen;
    for (int k = 0; k < count; ++k) {
        const std::size_t twice = 2 * static_cast<std::size_t>(k) + 1;
        const std::size_t place = twice * leaves.size() / (2 * static_cast<std::size_t>(count));
        chosen.push_back(leaves[order[place]]);
    }
    return chosen;
}

StartResult runStart(LawModel& model, const std::vector<PreparedLeaf>& leaves,
                     const std::vector<PreparedLeaf>& globalLeaves, const LawFitOptions& options, int start,
                     Stage stage)
{
    // Each start draws from its own seeded streams: the same seed gives the same fit on any thread.
    nlopt::srand(static_cast<unsigned long>(options.seed) * 1000003ul + static_cast<unsigned long>(start));
    std::mt19937 random(options.seed * 7919u + static_cast<unsigned>(start));
    std::vector<double> low, high;
    boundsOf(options.knots.size(), lawBounds(options.elements, options.bendUpward), low, high);
    std::vector<double> x(low.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = low[i] + (high[i] - low[i]) * std::generate_canonical<double, 53>(random);
    StartResult result;
    result.objective = search(model, leaves, globalLeaves, options, x, stage, result.evaluations);
    result.x = x;
    return result;
}

bool nearBound(float value, float bound) { return std::fabs(value - bound) <= 1e-4f * std::max(1.0f, std::fabs(bound)); }

// The best start, how many came within 1 % of it, and its values on bounds.
LawFitResult summarised(const std::vector<StartResult>& results, LawModel& model,
                        const std::vector<PreparedLeaf>& leaves, const LawFitOptions& options)
{
    LawFitResult fit;
    std::size_t best = 0;
    for (std::size_t s = 0; s < results.size(); ++s) {
        fit.startObjectives.push_back(results[s].objective);
        fit.evaluations += results[s].evaluations;
        if (results[s].objective < results[best].objective) best = s;
    }
    for (const StartResult& r : results) {
        if (r.objective <= results[best].objective * 1.01) ++fit.startsReachingBest;
    }
    fit.law = lawFrom(results[best].x, options.knots);
    fit.objective = results[best].objective;
    model.set(fit.law);
    fit.meanSquaredError = meanSquaredError(model, leaves, options.elements, options.drawing);
    fit.onBounds = valuesOnBounds(fit.law, lawBounds(options.elements, options.bendUpward));
    return fit;
}

}  // namespace

LawBounds lawBounds(int elements, bool bendUpward)
{
    LawBounds b;
    if (bendUpward) b.angleLow = -180.0f;
    b.zoneLow = 1.0f / static_cast<float>(elements);
    return b;
}

double meanSquaredError(LawModel& model, const std::vector<PreparedLeaf>& leaves, int elements, Drawing drawing)
{
    double sum = 0.0;
    for (const PreparedLeaf& leaf : leaves) {
        const double e = fitLeaf(model, leaf, elements, drawing).errorPercent;
        sum += e * e;
    }
    return leaves.empty() ? 0.0 : sum / static_cast<double>(leaves.size());
}

double smoothnessPenalty(const LawValues& law, double smooth)
{
    double sum = 0.0;
    for (std::size_t k = 1; k < law.knots.size(); ++k) {
        const double angle = (law.angleDegrees[k] - law.angleDegrees[k - 1]) * radiansPerDegree;
        const double zone = law.zoneLength[k] - law.zoneLength[k - 1];
        sum += angle * angle + zone * zone;
    }
    return smooth * sum;
}

LawFitResult fitLaw(const std::vector<PreparedLeaf>& leaves, const LawFitOptions& options)
{
    const int starts = std::max(1, options.starts);
    int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::max(1, std::min(threads, starts));

    // The models are built here, not on the workers: building one registers its handlers on the channels.
    std::vector<std::unique_ptr<LawModel>> models;
    for (int t = 0; t < threads; ++t) models.push_back(std::make_unique<LawModel>(options.baseParameters));

    const std::vector<PreparedLeaf> globalLeaves = spreadOverAges(leaves, options.globalLeaves);
    const bool screening = options.polishedStarts > 0 && options.polishedStarts < starts;
    std::vector<StartResult> results(static_cast<std::size_t>(starts));
    // Runs `job` for each of `count` items, spread over the threads in a fixed order.
    auto onThreads = [&](int count, const std::function<void(int worker, int item)>& job) {
        auto work = [&](int worker) {
            for (int i = worker; i < count; i += threads) job(worker, i);
        };
        if (threads == 1) {
            work(0);
        } else {
            std::vector<std::thread> pool;
            for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
            for (std::thread& t : pool) t.join();
        }
    };
    onThreads(starts, [&](int worker, int s) {
        StartResult& r = results[static_cast<std::size_t>(s)];
        r = runStart(*models[static_cast<std::size_t>(worker)], leaves, globalLeaves, options, s,
                     screening ? Stage::screen : Stage::whole);
        if (!screening && options.onStart) options.onStart(s, r.objective);
    });
    if (screening) {
        // Only the best screened starts are polished; ties go to the earlier start.
        std::vector<int> order(static_cast<std::size_t>(starts));
        for (int s = 0; s < starts; ++s) order[static_cast<std::size_t>(s)] = s;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return results[static_cast<std::size_t>(a)].objective <
                   results[static_cast<std::size_t>(b)].objective;
        });
        for (std::size_t i = static_cast<std::size_t>(options.polishedStarts); i < order.size(); ++i) {
            if (options.onStart)
                options.onStart(order[i], results[static_cast<std::size_t>(order[i])].objective);
        }
        onThreads(options.polishedStarts, [&](int worker, int i) {
            const int s = order[static_cast<std::size_t>(i)];
            StartResult& r = results[static_cast<std::size_t>(s)];
            r.objective = search(*models[static_cast<std::size_t>(worker)], leaves, globalLeaves, options,
                                 r.x, Stage::polished, r.evaluations);
            if (options.onStart) options.onStart(s, r.objective);
        });
    }
    return summarised(results, *models[0], leaves, options);
}

LawFitResult fitLawOn(LawModel& model, const std::vector<PreparedLeaf>& leaves, const LawFitOptions& options)
{
    const std::vector<PreparedLeaf> globalLeaves = spreadOverAges(leaves, options.globalLeaves);
    std::vector<StartResult> results;
    for (int s = 0; s < std::max(1, options.starts); ++s) {
        results.push_back(runStart(model, leaves, globalLeaves, options, s, Stage::whole));
    }
    return summarised(results, model, leaves, options);
}

std::vector<std::string> valuesOnBounds(const LawValues& law, const LawBounds& b)
{
    std::vector<std::string> found;
    auto check = [&](float value, float low, float high, const std::string& name) {
        if (nearBound(value, low)) found.push_back(name + " = " + floatText(value) + " (lower bound)");
        else if (nearBound(value, high)) found.push_back(name + " = " + floatText(value) + " (upper bound)");
    };
    check(law.bendZoneCenter, b.coefficientLow, b.coefficientHigh, "bendZoneCenter");
    check(law.bendZoneShare, b.coefficientLow, b.coefficientHigh, "bendZoneShare");
    for (std::size_t k = 0; k < law.knots.size(); ++k) {
        const std::string at = " at age " + floatText(law.knots[k]);
        check(law.angleDegrees[k], b.angleLow, b.angleHigh, "bendAngle" + at);
        check(law.zoneLength[k], b.zoneLow, b.zoneHigh, "bendZoneLength" + at);
    }
    return found;
}

}  // namespace fit
