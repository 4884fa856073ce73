// Fitting the law's coefficients and tables to many leaves at once: global search, then local polish.
#include "tools/fit/LawFit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

#include <nlopt.hpp>

#include "support/NumberText.h"
#include "tools/fit/Angles.h"
#include "tools/fit/ChunkPool.h"

using support::doubleText;
using support::floatText;

namespace fit {

namespace {

// The values in full: [centre, share, angles (degrees)..., zone lengths...].
LawValues lawFromFull(const std::vector<double>& full, const std::vector<float>& knots)
{
    const std::size_t k = knots.size();
    LawValues law;
    law.bendZoneCenter = static_cast<float>(full[0]);
    law.bendZoneShare = static_cast<float>(full[1]);
    law.knots = knots;
    for (std::size_t i = 0; i < k; ++i) {
        law.angleDegrees.push_back(static_cast<float>(full[2 + i]));
        law.zoneLength.push_back(static_cast<float>(full[2 + k + i]));
    }
    return law;
}

void fullBounds(std::size_t knots, const LawBounds& b, std::vector<double>& low, std::vector<double>& high)
{
    low = {b.centerLow, b.shareLow};
    high = {b.centerHigh, b.shareHigh};
    low.insert(low.end(), knots, b.angleLow);
    high.insert(high.end(), knots, b.angleHigh);
    low.insert(low.end(), knots, b.zoneLow);
    high.insert(high.end(), knots, b.zoneHigh);
}

// The search runs on the free values only; a fixed one (equal bounds) keeps its value.
struct SearchSpace {
    std::vector<double> low, high;      // of the free values
    std::vector<double> full;           // every value, the fixed ones set
    std::vector<std::size_t> freeSlot;  // where each free value sits in `full`

    bool angleRises = false, zoneRises = false;  // tables held from falling with age
    double zoneEnd = HUGE_VAL;                   // the zone end held at every knot (zoneEndLimit)

    explicit SearchSpace(const LawFitOptions& options)
    {
        for (const std::string& name : options.monotone) {
            angleRises = angleRises || name == "bendAngle";
            zoneRises = zoneRises || name == "bendZoneLength";
        }
        std::vector<double> fullLow, fullHigh;
        const LawBounds bounds = lawBounds(options);
        zoneEnd = zoneEndLimit(bounds);
        fullBounds(options.knots.size(), bounds, fullLow, fullHigh);
        full = fullLow;
        for (std::size_t i = 0; i < fullLow.size(); ++i) {
            if (fullLow[i] < fullHigh[i]) {
                freeSlot.push_back(i);
                low.push_back(fullLow[i]);
                high.push_back(fullHigh[i]);
            }
        }
    }

    // Moves x onto the leaf where its zone ends past the held zone end: the
    // zone lengths past it shortened, then, where they cannot shorten enough,
    // the centre moved in, each within its bounds.
    void holdZoneEnd(std::vector<double>& x, const std::vector<float>& knots) const
    {
        if (!(zoneEnd < HUGE_VAL)) return;
        const double target = zoneEnd - 1e-6;  // a float's rounding inside the limit
        std::vector<std::ptrdiff_t> slotOf(full.size(), -1);
        for (std::size_t i = 0; i < freeSlot.size(); ++i)
            slotOf[freeSlot[i]] = static_cast<std::ptrdiff_t>(i);
        const std::size_t k = knots.size();
        LawValues law = lawFrom(x, knots);
        // The zone lengths first, each knot alone (a table held from falling
        // takes a knot's value from an earlier one, which is past too), then the
        // centre for all of them.
        for (std::size_t i = 0; i < k; ++i) {
            const std::ptrdiff_t slot = slotOf[2 + k + i];
            if (slot < 0 || 0.5 * law.zoneLength[i] + law.bendZoneCenter <= zoneEnd) continue;
            const auto at = static_cast<std::size_t>(slot);
            x[at] = std::fmin(std::fmax(2.0 * (target - law.bendZoneCenter), low[at]), high[at]);
        }
        law = lawFrom(x, knots);
        double longest = 0.0;
        for (float zone : law.zoneLength) longest = std::fmax(longest, zone);
        if (slotOf[0] >= 0 && 0.5 * longest + law.bendZoneCenter > zoneEnd) {
            const auto at = static_cast<std::size_t>(slotOf[0]);
            x[at] = std::fmin(std::fmax(target - 0.5 * longest, low[at]), high[at]);
        }
    }

    LawValues lawFrom(const std::vector<double>& x, const std::vector<float>& knots) const
    {
        std::vector<double> values = full;
        for (std::size_t i = 0; i < freeSlot.size(); ++i) values[freeSlot[i]] = x[i];
        LawValues law = lawFromFull(values, knots);
        // A table that does not fall: each knot's value the largest so far, so
        // that every point of the search is such a table, within its bounds.
        for (std::size_t k = 1; k < knots.size(); ++k) {
            if (angleRises) law.angleDegrees[k] = std::max(law.angleDegrees[k], law.angleDegrees[k - 1]);
            if (zoneRises) law.zoneLength[k] = std::max(law.zoneLength[k], law.zoneLength[k - 1]);
        }
        return law;
    }
};

// Leaves per chunk of an evaluation that other threads may take: a few microseconds of work.
constexpr std::size_t leavesPerChunk = 8;

// Each leaf's loss, in chunks spread over `pool` when there is one, then summed
// in the leaves' order: the same bits on any number of threads.
double meanLossOver(LawModel& model, const std::vector<PreparedLeaf>& leaves, const LawFitOptions& options,
                    ChunkPool* pool, std::vector<double>& losses)
{
    if (leaves.empty()) return 0.0;
    losses.resize(leaves.size());
    if (options.asBefore) {
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            const LeafFit fit = fitLeafAsBefore(model, leaves[i], options.elements, options.drawing);
            losses[i] = leafLoss(options.loss, fit.errorPercent, options.lossScale);
        }
    } else if (pool == nullptr || leaves.size() <= leavesPerChunk) {
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            const LeafFit fit =
                fitLeaf(model, leaves[i], options.elements, options.drawing, options.insertionAsBefore);
            losses[i] = leafLoss(options.loss, fit.errorPercent, options.lossScale);
        }
    } else {
        // The law at each leaf's age is read here: a chunk may run on after this
        // evaluation, when the model already holds the next law.
        std::vector<model::BendLawAtAge> laws(leaves.size());
        for (std::size_t i = 0; i < leaves.size(); ++i) laws[i] = model.lawAt(leaves[i].age);
        const PreparedLeaf* leaf = leaves.data();
        const int elements = options.elements;
        const Drawing drawing = options.drawing;
        const Loss loss = options.loss;
        const double scale = options.lossScale;
        const bool golden = options.insertionAsBefore;
        auto chunk = std::make_shared<const ChunkPool::Chunk>(
            [laws = std::move(laws), leaf, elements, drawing, loss, scale, golden](int c, double* values,
                                                                                   std::size_t count) {
                const std::size_t first = static_cast<std::size_t>(c) * leavesPerChunk;
                for (std::size_t k = 0; k < count; ++k) {
                    const std::size_t i = first + k;
                    values[k] = leafLoss(
                        loss, fitLeafAt(laws[i], leaf[i], elements, drawing, golden).errorPercent, scale);
                }
            });
        pool->run(leaves.size(), leavesPerChunk, std::move(chunk), losses.data());
    }
    double sum = 0.0;
    for (double loss : losses) sum += loss;
    return sum / static_cast<double>(leaves.size());
}

struct Problem {
    const SearchSpace* space;
    LawModel* model;
    const std::vector<PreparedLeaf>* leaves;
    const LawFitOptions* options;
    ChunkPool* pool;            // threads that help with the leaves, or none
    double zoneEnd = HUGE_VAL;  // the zone end held, HUGE_VAL: none
    int evaluations = 0;
    long long leafEvaluations = 0;
    std::vector<double> losses;
};

double objective(const std::vector<double>& x, std::vector<double>& /*gradient*/, void* data)
{
    Problem& p = *static_cast<Problem*>(data);
    ++p.evaluations;
    p.leafEvaluations += static_cast<long long>(p.leaves->size());
    const LawValues law = p.space->lawFrom(x, p.options->knots);
    p.model->set(law);
    return meanLossOver(*p.model, *p.leaves, *p.options, p.pool, p.losses) +
           smoothnessPenalty(law, p.options->smooth) +
           foldPenalty(*p.model, law, p.options->elements, p.options->maxElementTurnDegrees) +
           zoneEndPenalty(law, p.zoneEnd);
}

struct StartResult {
    std::vector<double> x;
    double objective = HUGE_VAL;
    int evaluations = 0;
    long long leafEvaluations = 0;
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
double search(LawModel& model, ChunkPool* pool, const std::vector<PreparedLeaf>& leaves,
              const std::vector<PreparedLeaf>& globalLeaves, const LawFitOptions& options,
              std::vector<double>& x, Stage stage, int& evaluations, long long& leafEvaluations)
{
    const SearchSpace space(options);
    const std::vector<double>& low = space.low;
    const std::vector<double>& high = space.high;
    const unsigned dimension = static_cast<unsigned>(low.size());
    Problem problem{&space, &model, &leaves, &options, pool, space.zoneEnd, 0, 0, {}};
    double value = HUGE_VAL;
    if (dimension == 0) {
        // Everything fixed: nothing to search, one evaluation.
        std::vector<double> none;
        value = objective(x, none, &problem);
        evaluations += problem.evaluations;
        leafEvaluations += problem.leafEvaluations;
        return value;
    }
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
    auto polish = [&] {
        run(nlopt::LN_BOBYQA, stage == Stage::screen ? screenEvaluations : options.localEvaluations);
        // The law is piecewise: a simplex search walks over the kinks where an
        // element enters or leaves the zone, then the quadratic model polishes again.
        for (int round = 0; round < 2 && stage != Stage::screen; ++round) {
            run(nlopt::LN_SBPLX, options.localEvaluations);
            run(nlopt::LN_BOBYQA, options.localEvaluations);
        }
    };
    // The search as the leaves and the fold limit draw it; where it ends with
    // the zone past the tip, the point is moved onto the leaf and polished again
    // with the zone's penalty. A point on the leaf owes the penalty nothing, so
    // its value is the whole objective's. Held from the start, the penalty walls
    // off much of the box (a centre near the tip with a long zone), and short
    // searches that found their basins beyond it miss them.
    problem.zoneEnd = HUGE_VAL;
    if (stage != Stage::polished && options.globalEvaluations > 0) {
        run(nlopt::GN_CRS2_LM, options.globalEvaluations);
    }
    polish();
    if (zoneEndPenalty(space.lawFrom(x, options.knots), space.zoneEnd) > 0.0) {
        problem.zoneEnd = space.zoneEnd;
        space.holdZoneEnd(x, options.knots);
        polish();
    }
    evaluations += problem.evaluations;
    leafEvaluations += problem.leafEvaluations;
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

StartResult runStart(LawModel& model, ChunkPool* pool, const std::vector<PreparedLeaf>& leaves,
                     const std::vector<PreparedLeaf>& globalLeaves, const LawFitOptions& options, int start,
                     Stage stage)
{
    // Each start draws from its own seeded streams: the same seed gives the same fit on any thread.
    nlopt::srand(static_cast<unsigned long>(options.seed) * 1000003ul + static_cast<unsigned long>(start));
    std::mt19937 random(options.seed * 7919u + static_cast<unsigned>(start));
    const SearchSpace space(options);
    std::vector<double> x(space.low.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = space.low[i] + (space.high[i] - space.low[i]) * std::generate_canonical<double, 53>(random);
    }
    StartResult result;
    result.objective = search(model, pool, leaves, globalLeaves, options, x, stage, result.evaluations,
                              result.leafEvaluations);
    result.x = x;
    return result;
}

bool nearBound(float value, float bound)
{
    return std::fabs(value - bound) <= 1e-4f * std::max(1.0f, std::fabs(bound));
}

// The best start, how many came within 1 % of it, and its values on bounds.
LawFitResult summarised(const std::vector<StartResult>& results, LawModel& model,
                        const std::vector<PreparedLeaf>& leaves, const LawFitOptions& options)
{
    LawFitResult fit;
    std::size_t best = 0;
    for (std::size_t s = 0; s < results.size(); ++s) {
        fit.startObjectives.push_back(results[s].objective);
        fit.evaluations += results[s].evaluations;
        fit.leafEvaluations += results[s].leafEvaluations;
        if (results[s].objective < results[best].objective) best = s;
    }
    for (const StartResult& r : results) {
        if (r.objective <= results[best].objective * 1.01) ++fit.startsReachingBest;
    }
    fit.law = SearchSpace(options).lawFrom(results[best].x, options.knots);
    fit.objective = results[best].objective;
    model.set(fit.law);
    fit.meanSquaredError = meanSquaredError(model, leaves, options.elements, options.drawing);
    fit.onBounds = valuesOnBounds(fit.law, lawBounds(options));
    return fit;
}

}  // namespace

LawBounds lawBounds(const LawFitOptions& options)
{
    for (const std::string& name : options.monotone) {
        if (name != "bendAngle" && name != "bendZoneLength") {
            throw std::invalid_argument("--monotone: '" + name +
                                        "' is not a table of the fit (bendAngle, bendZoneLength)");
        }
    }
    LawBounds b;
    if (options.bendUpward) b.angleLow = -180.0f;
    if (options.minZoneElements < 1 || options.minZoneElements > options.elements) {
        throw std::invalid_argument("the bending zone's least number of elements must lie from 1 to the " +
                                    std::to_string(options.elements) + " elements of a leaf");
    }
    // Rounded up to the file's 1e-4, so that the value written keeps the bound.
    const double least = static_cast<double>(options.minZoneElements) / options.elements;
    b.zoneLow = static_cast<float>(std::ceil(least * 1e4 - 1e-9) / 1e4);
    b.zoneLow = std::min(b.zoneLow, 1.0f);
    for (const EntryRange& r : options.ranges) {
        float* low = nullptr;
        float* high = nullptr;
        double limitLow = 0.0, limitHigh = 1.0;  // what the file and the law allow
        if (r.entry == "bendZoneCenter") {
            low = &b.centerLow, high = &b.centerHigh;
        } else if (r.entry == "bendZoneShare") {
            low = &b.shareLow, high = &b.shareHigh;
        } else if (r.entry == "bendAngle") {
            low = &b.angleLow, high = &b.angleHigh, limitLow = -180.0, limitHigh = 180.0;
        } else if (r.entry == "bendZoneLength") {
            low = &b.zoneLow, high = &b.zoneHigh, limitLow = b.zoneLow;
        } else {
            throw std::invalid_argument("'" + r.entry +
                                        "' is not a fitted entry (bendZoneCenter, bendZoneShare, "
                                        "bendAngle, bendZoneLength)");
        }
        if (!std::isfinite(r.low) || !std::isfinite(r.high) || r.low > r.high) {
            throw std::invalid_argument(r.entry + ": the range " + doubleText(r.low) + " to " +
                                        doubleText(r.high) + " is not a range of finite values, low to high");
        }
        if (r.low < limitLow || r.high > limitHigh) {
            std::string why = r.entry + ": " + doubleText(r.low) + " to " + doubleText(r.high) + " leaves " +
                              doubleText(limitLow) + " to " + doubleText(limitHigh);
            if (r.entry == "bendZoneLength") {
                why += " (below " + doubleText(limitLow) + " the zone is narrower than " +
                       std::to_string(options.minZoneElements) + " of the " +
                       std::to_string(options.elements) + " elements: lower --min-zone-elements)";
            }
            throw std::invalid_argument(why);
        }
        *low = static_cast<float>(r.low);
        *high = static_cast<float>(r.high);
    }
    return b;
}

double meanSquaredError(LawModel& model, const std::vector<PreparedLeaf>& leaves, int elements,
                        Drawing drawing)
{
    double sum = 0.0;
    for (const PreparedLeaf& leaf : leaves) {
        const double e = fitLeaf(model, leaf, elements, drawing).errorPercent;
        sum += e * e;
    }
    return leaves.empty() ? 0.0 : sum / static_cast<double>(leaves.size());
}

const char* lossName(Loss loss)
{
    return loss == Loss::squared ? "squared" : "soft-l1";
}

double leafLoss(Loss loss, double e, double scale)
{
    if (loss == Loss::squared) return e * e;
    const double r = e / scale;
    return 2.0 * scale * scale * (std::sqrt(1.0 + r * r) - 1.0);
}

double meanLoss(LawModel& model, const std::vector<PreparedLeaf>& leaves, const LawFitOptions& options)
{
    thread_local std::vector<double> losses;
    return meanLossOver(model, leaves, options, nullptr, losses);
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

std::vector<float> foldAges(const std::vector<float>& knots)
{
    std::vector<float> ages;
    for (std::size_t k = 0; k < knots.size(); ++k) {
        if (k > 0) {
            for (int i = 1; i < foldAgesBetweenKnots + 1; ++i) {
                const double t = static_cast<double>(i) / (foldAgesBetweenKnots + 1);
                ages.push_back(
                    static_cast<float>(knots[k - 1] + t * (static_cast<double>(knots[k]) - knots[k - 1])));
            }
        }
        ages.push_back(knots[k]);
    }
    return ages;
}

double largestTurnDegrees(LawModel& model, const std::vector<float>& knots, int elements, float* where)
{
    thread_local std::vector<float> angles;
    double largest = 0.0;
    for (float age : foldAges(knots)) {
        // A leaf as long as it has elements, as pemlo-check draws it, and one of length 1.
        for (double length : {static_cast<double>(elements), 1.0}) {
            model::leafBends(model.lawAt(age), elements, length, angles);
            const double turn = model::largestElementTurn(angles) * degreesPerRadian;
            if (turn > largest) {
                largest = turn;
                if (where != nullptr) *where = age;
            }
        }
    }
    return largest;
}

double foldPenalty(LawModel& model, const LawValues& law, int elements, double maxDegrees)
{
    if (!(maxDegrees > 0.0)) return 0.0;
    // An exact penalty: its slope (1e5 per radian past the limit) is steeper than
    // any gain in the leaf errors (%^2) from turning further, so that the best
    // file keeps the limit, held a little inside it (foldMarginDegrees) so that
    // no rounding or leaf length puts it over.
    constexpr double slope = 1e5;
    constexpr double weight = 1e4;
    double sum = 0.0;
    const double limit = (maxDegrees - foldMarginDegrees) * radiansPerDegree;
    const double excess = largestTurnDegrees(model, law.knots, elements, nullptr) * radiansPerDegree - limit;
    if (excess > 0.0) sum += slope * excess + weight * excess * excess;
    return sum;
}

double zoneEndLimit(const LawBounds& bounds)
{
    // The least zone end the bounds allow, as the file's floats give it.
    const double least = 0.5 * static_cast<double>(bounds.zoneLow) + static_cast<double>(bounds.centerLow);
    const float leastAsChecked = 0.5f * bounds.zoneLow + bounds.centerLow;
    if (leastAsChecked > 1.0f) return HUGE_VAL;
    return std::max(1.0 - zoneEndMargin, least);
}

double zoneEndPenalty(const LawValues& law, double limit)
{
    if (!(limit < HUGE_VAL)) return 0.0;
    // An exact penalty, as the fold's: a slope (1e5 per axis length past the
    // limit) steeper than any gain in the leaf errors (%^2) from a longer zone
    // or a centre further out, so that the best file keeps its zone on the leaf.
    constexpr double slope = 1e5;
    constexpr double weight = 1e4;
    double sum = 0.0;
    for (float zone : law.zoneLength) {
        const double excess =
            0.5 * static_cast<double>(zone) + static_cast<double>(law.bendZoneCenter) - limit;
        if (excess > 0.0) sum += slope * excess + weight * excess * excess;
    }
    return sum;
}

double objectiveOf(LawModel& model, const LawValues& law, const std::vector<PreparedLeaf>& leaves,
                   const LawFitOptions& options)
{
    return meanLoss(model, leaves, options) + smoothnessPenalty(law, options.smooth) +
           foldPenalty(model, law, options.elements, options.maxElementTurnDegrees) +
           zoneEndPenalty(law, zoneEndLimit(lawBounds(options)));
}

LawFitResult fitLaw(const std::vector<PreparedLeaf>& leaves, const LawFitOptions& options)
{
    const int starts = std::max(1, options.starts);
    int threads =
        options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::max(1, threads);

    // The models are built here, not on the workers: building one registers its handlers on the channels.
    std::vector<std::unique_ptr<LawModel>> models;
    for (int t = 0; t < std::min(threads, starts); ++t)
        models.push_back(std::make_unique<LawModel>(options.baseParameters));

    const std::vector<PreparedLeaf> globalLeaves = spreadOverAges(leaves, options.globalLeaves);
    const bool screening = options.polishedStarts > 0 && options.polishedStarts < starts;
    std::vector<StartResult> results(static_cast<std::size_t>(starts));
    // Runs `job` for each of `count` items, spread over the threads in a fixed
    // order. The threads without an item, and those whose items are done, take
    // chunks of the others' evaluations.
    auto onThreads = [&](int count, const std::function<void(int worker, ChunkPool* pool, int item)>& job) {
        if (count <= 0) return;
        if (threads == 1) {
            for (int i = 0; i < count; ++i) job(0, nullptr, i);
            return;
        }
        const int workers = std::min(threads, count);
        ChunkPool pool;
        std::atomic<int> working{workers};
        auto work = [&](int worker) {
            for (int i = worker; i < count; i += workers) job(worker, &pool, i);
            if (--working == 0) pool.close();
            pool.help();
        };
        std::vector<std::thread> team;
        for (int t = 0; t < workers; ++t) team.emplace_back(work, t);
        for (int t = workers; t < threads; ++t) team.emplace_back([&pool] { pool.help(); });
        for (std::thread& t : team) t.join();
    };
    onThreads(starts, [&](int worker, ChunkPool* pool, int s) {
        StartResult& r = results[static_cast<std::size_t>(s)];
        r = runStart(*models[static_cast<std::size_t>(worker)], pool, leaves, globalLeaves, options, s,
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
        onThreads(options.polishedStarts, [&](int worker, ChunkPool* pool, int i) {
            const int s = order[static_cast<std::size_t>(i)];
            StartResult& r = results[static_cast<std::size_t>(s)];
            r.objective = search(*models[static_cast<std::size_t>(worker)], pool, leaves, globalLeaves,
                                 options, r.x, Stage::polished, r.evaluations, r.leafEvaluations);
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
        results.push_back(runStart(model, nullptr, leaves, globalLeaves, options, s, Stage::whole));
    }
    return summarised(results, model, leaves, options);
}

std::vector<std::string> valuesOnBounds(const LawValues& law, const LawBounds& b)
{
    std::vector<std::string> found;
    auto checkOne = [&](float value, float low, float high, const std::string& name) {
        if (nearBound(value, low))
            found.push_back(name + " = " + floatText(value) + " (lower bound)");
        else if (nearBound(value, high))
            found.push_back(name + " = " + floatText(value) + " (upper bound)");
    };
    auto check = [&](float value, float low, float high, const std::string& name) {
        if (low == high) return;  // fixed
        checkOne(value, low, high, name);
    };
    check(law.bendZoneCenter, b.centerLow, b.centerHigh, "bendZoneCenter");
    check(law.bendZoneShare, b.shareLow, b.shareHigh, "bendZoneShare");
    for (std::size_t k = 0; k < law.knots.size(); ++k) {
        const std::string at = " at age " + floatText(law.knots[k]);
        check(law.angleDegrees[k], b.angleLow, b.angleHigh, "bendAngle" + at);
        check(law.zoneLength[k], b.zoneLow, b.zoneHigh, "bendZoneLength" + at);
    }
    return found;
}

}  // namespace fit
