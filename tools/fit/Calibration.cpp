// Calibrating a parameter file from measured midribs: the whole fit in one call.
#include "tools/fit/Calibration.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "model/HostMidrib.h"
#include "model/ParameterEntries.h"
#include "support/NumberText.h"
#include "tools/fit/Angles.h"
#include "tools/fit/ErrorSummary.h"
#include "tools/fit/HostInsertion.h"
#include "tools/fit/ParameterText.h"

using support::doubleText;
using support::floatText;

namespace fit {

namespace {

}  // namespace

// Fits a bend law to measured leaves and reports how well the resulting file draws them. calibrate
// drives it all: it checks the options, splits the plants, converts ages to host ages, lets
// validation folds pick a candidate, refits that on all training leaves, and measures the file
// text it wrote. fitCandidate serves the folds, the final fit and the bootstrap alike. Whole
// plants are held out, folded or redrawn, so leaves of one plant are not split between fitting and
// judging. Leaves, groups and plant names travel in parallel vectors matched by index, and random
// draws derive from the options' seed.
void checkCalibrationOptions(const CalibrationOptions& options)
{
    const LawFitOptions& law = options.law;
    if (law.elements < 1) throw std::invalid_argument("the leaf needs at least one element");
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(options.testFraction >= 0.0 && options.testFraction < 1.0)) {
        throw std::invalid_argument("the test fraction must lie from 0 to below 1");
    }
    if (law.knots.empty() && options.knotCount < 1)
        throw std::invalid_argument("at least one knot is needed");
    if (!(law.smooth >= 0.0) || !std::isfinite(law.smooth)) {
        throw std::invalid_argument("the smoothness weight must be a finite number, 0 or more");
    }
    for (std::size_t k = 0; k < law.knots.size(); ++k) {
        // The comparison is strict, so a repeated age is refused too: 1, 2, 2 fails at the third
        // knot.
        if (!std::isfinite(law.knots[k]) || (k > 0 && !(law.knots[k] > law.knots[k - 1]))) {
            throw std::invalid_argument("the knots must be finite ages in increasing order");
        }
    }
    if (!(options.ages.scale > 0.0) || !std::isfinite(options.ages.scale)) {
        throw std::invalid_argument("the age scale must be a finite number above 0");
    }
    if (!std::isfinite(options.ages.offset))
        throw std::invalid_argument("the age offset must be a finite number");
    if (options.ages.scale > largestAge || std::fabs(options.ages.offset) > largestAge) {
        throw std::invalid_argument(
            "the age scale and offset must lie within " + doubleText(largestAge) +
            " in size: the file's ages are single-precision numbers whose differences "
            "the look-up takes");
    }
    if (!(law.lossScale > 0.0) || !std::isfinite(law.lossScale)) {
        throw std::invalid_argument("the loss scale must be a finite number above 0");
    }
    if (options.bootstrap < 0) throw std::invalid_argument("the bootstrap's refits must be 0 or more");
    if (options.validationFolds < 0) throw std::invalid_argument("the validation folds must be 0 or more");
    if (options.repeats < 1) throw std::invalid_argument("the repeats must be 1 or more");
    if (options.validationFolds > 0 && options.candidateLosses.empty())
        throw std::invalid_argument("the choice on validation needs at least one loss");
    for (int count : options.candidateKnotCounts) {
        if (count < 1) throw std::invalid_argument("a candidate needs at least one knot");
    }
    lawBounds(law);  // refuses bad ranges before any work
}

namespace {

// The median of each coordinate over the leaves' midribs scaled to length 1.
Polyline medianShape(const std::vector<const PreparedLeaf*>& leaves)
{
    // Dividing by each leaf's length gives long and short leaves the same weight. The medians of x
    // and y are taken separately, so a resulting point need not lie on any measured midrib. At
    // least one leaf is required, as an empty list has no middle element.
    Polyline shape(comparedPoints);
    std::vector<double> xs, ys;
    for (int k = 0; k < comparedPoints; ++k) {
        xs.clear();
        ys.clear();
        for (const PreparedLeaf* leaf : leaves) {
            xs.push_back(leaf->samples[static_cast<std::size_t>(k)].x / leaf->length);
            ys.push_back(leaf->samples[static_cast<std::size_t>(k)].y / leaf->length);
        }
        auto median = [](std::vector<double>& v) {
            std::sort(v.begin(), v.end());
            const std::size_t n = v.size();
            // An even count averages the two middle values: 1, 2, 4, 9 gives 0.5 * (2 + 4) = 3.
            return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
        };
        shape[static_cast<std::size_t>(k)] = {median(xs), median(ys)};
    }
    return shape;
}

// The training leaves' median midrib per age class; a leaf of a class without
// training leaves takes the nearest class.
class ClassMedians {
public:
    ClassMedians(const std::vector<PreparedLeaf>& leaves, const std::vector<MeasuredLeaf>& measured,
                 const std::vector<bool>& test)
    {
        // Classes come from the measured ages, not the host ages stored in the prepared leaves, so
        // `of` must be asked with a measured age too. Held-out leaves are left out, so that this
        // baseline is judged on leaves it has not seen. The pointers are needed only until the
        // shapes are computed.
        std::map<int, std::vector<const PreparedLeaf*>> byClass;
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            if (!test[i]) byClass[ageClass(measured[i].age)].push_back(&leaves[i]);
        }
        for (const auto& [c, members] : byClass) shapes_[c] = medianShape(members);
    }

    const Polyline& of(float age) const
    {
        const int c = ageClass(age);
        // Looks for the first class at or above the wanted one and compares it with its neighbour
        // below. With classes 3 and 7, age 5.2 is class 5, two away from both, and the tie goes to
        // 3; age 6 takes 7. At least one training leaf must exist, or there is no class to step
        // back to.
        auto above = shapes_.lower_bound(c);
        if (above == shapes_.end()) return std::prev(above)->second;
        if (above->first == c || above == shapes_.begin()) return above->second;
        auto below = std::prev(above);
        return c - below->first <= above->first - c ? below->second : above->second;
    }

private:
    std::map<int, Polyline> shapes_;
};

std::vector<LeafFit> fitEachLeaf(const std::vector<PreparedLeaf>& leaves, const CalibrationOptions& options)
{
    // Fits each leaf a law of its own, with a single knot at the leaf's age. The results are sized
    // beforehand so that each worker writes to its own elements and needs no lock.
    std::vector<LeafFit> fits(leaves.size());
    // hardware_concurrency may return 0 when the count is unknown, and the outer maximum then
    // still leaves one worker. More workers than leaves would have nothing to do.
    const int threads = std::max(
        1, std::min<int>(options.law.threads > 0 ? options.law.threads
                                                 : static_cast<int>(std::thread::hardware_concurrency()),
                         static_cast<int>(leaves.size())));
    // Each worker has its own model because setting a law changes the model. They are built here,
    // before any thread starts, so an exception from a constructor reaches the caller normally.
    std::vector<std::unique_ptr<LawModel>> models;
    for (int t = 0; t < threads; ++t)
        models.push_back(std::make_unique<LawModel>(options.law.baseParameters));
    auto work = [&](int worker) {
        // The workers take leaves in strides: with 3 threads, worker 1 handles leaves 1, 4, 7 and
        // so on.
        for (std::size_t i = static_cast<std::size_t>(worker); i < leaves.size();
             i += static_cast<std::size_t>(threads)) {
            LawFitOptions one = options.law;
            one.knots = {leaves[i].age};
            one.smooth = 0.0;
            one.starts = options.perLeafStarts;
            // The seed follows the leaf's index and not its worker, so the thread count does not
            // change which random sequence a leaf gets.
            one.seed = options.law.seed + static_cast<unsigned>(i);
            one.globalEvaluations = 2000;
            one.localEvaluations = 600;
            // The progress callback is dropped, as several workers would otherwise call it at the
            // same time.
            one.onStart = nullptr;
            // One leaf may curl up at its tip, which the file's downward tables do not
            // allow; the file itself accepts such angles.
            one.bendUpward = true;
            LawModel& model = *models[static_cast<std::size_t>(worker)];
            const LawFitResult r = fitLawOn(model, {leaves[i]}, one);
            model.set(r.law);
            fits[i] = fitLeaf(model, leaves[i], one.elements, one.drawing);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
    for (std::thread& t : pool) t.join();
    return fits;
}

// Warnings about the data: a label-like column of several values in one fit,
// a plant id shared by leaves of several such values.
void warnAboutLabels(const std::vector<MeasuredLeaf>& leaves, std::vector<std::string>& warnings)
{
    // Two tallies are filled in one pass over the leaves: how many leaves carry each value of a
    // column, and which values occur within each plant id. The first shows mixed data, the second
    // ids that are reused between values.
    std::map<std::string, std::map<std::string, int>> valuesOf;  // column -> value -> leaves
    std::map<std::string, std::map<std::string, std::set<std::string>>>
        plantValues;  // column -> plant -> values
    auto warnMixed = [&](const std::string& column, const std::map<std::string, int>& values) {
        std::string list;
        for (const auto& [value, count] : values) {
            list += (list.empty() ? "" : ", ") + value + " " + std::to_string(count);
        }
        warnings.push_back("mixed data: the column '" + column + "' holds " + std::to_string(values.size()) +
                           " values (" + list +
                           " leaves) and one file is fitted to them all: fit one file per "
                           "value with --group-by " +
                           column + " (or keep one with --where " + column + "=VALUE)");
    };
    for (const MeasuredLeaf& leaf : leaves) {
        for (const auto& [column, value] : leaf.labels) {
            ++valuesOf[column][value];
            plantValues[column][leaf.plant].insert(value);
        }
    }
    for (const auto& [column, values] : valuesOf) {
        // A column with one value cannot mix data, nor can it show that a plant id is shared.
        if (values.size() < 2) continue;
        const std::vector<std::string>& context = plantContextColumnNames();
        // Columns listed as plant context are spared the mixed data warning, but they still go
        // through the test for merged plants below.
        if (std::find(context.begin(), context.end(), column) == context.end()) {
            warnMixed(column, values);
        }
        // A plant counts as shared when its leaves carry at least two values of this column. The
        // example named is the first such id in sorted order, so it does not depend on the order
        // of the leaves.
        int shared = 0;
        std::string example;
        for (const auto& [plant, inPlant] : plantValues[column]) {
            if (inPlant.size() < 2) continue;
            ++shared;
            if (example.empty()) example = plant;
        }
        if (shared > 0) {
            warnings.push_back(
                "plants merged: " + std::to_string(shared) + " plant ids (e.g. '" + example +
                "') hold leaves of several '" + column +
                "' values: the plant column alone does not "
                "name a plant; give --plant-column with every column that does (e.g. Source,plant)");
        }
    }
}

}  // namespace

// Floor, unlike a plain cast, also rounds negative ages down: 3.9 gives 3 and -0.5 gives -1, where
// a cast would put -0.5 together with 0.5.
int ageClass(float age)
{
    return static_cast<int>(std::floor(age));
}

// Spaces the knots evenly from the youngest to the oldest leaf, both ends included, and rounds
// them to hundredths: ages 2 to 11 with 4 knots give 2, 5, 8, 11. The list must not be empty and
// `count` must be at least 1. Only `age` and `where` of a leaf are read, which fitCandidate relies
// on.
std::vector<float> knotsFromAges(const std::vector<MeasuredLeaf>& leaves, int count)
{
    float low = leaves.front().age;
    float high = low;
    for (const MeasuredLeaf& leaf : leaves) {
        low = std::min(low, leaf.age);
        high = std::max(high, leaf.age);
    }
    // A single knot goes to the middle of the range. It has to be handled apart, since the spacing
    // below divides by `count - 1`.
    if (count == 1) return {static_cast<float>(std::round(0.5 * (low + high) * 100.0) / 100.0)};
    if (low == high) {
        throw DataError(leaves.front().where + ": every leaf has the age " + floatText(low) + ", so " +
                        std::to_string(count) +
                        " age knots cannot be chosen from the data: give --knots, or "
                        "--knot-count 1");
    }
    std::vector<float> knots;
    for (int k = 0; k < count; ++k) {
        const double age = low + (static_cast<double>(high) - low) * k / (count - 1);
        const float rounded = static_cast<float>(std::round(age * 100.0) / 100.0);
        // Rounding can make neighbours equal: ages 1 to 1.01 with 4 knots give 1 and then 1.0033,
        // which rounds to 1 again. Knots must increase strictly, so this is reported and no knot
        // is dropped silently.
        if (!knots.empty() && !(rounded > knots.back())) {
            throw DataError("the leaves' ages span " + floatText(low) + " to " + floatText(high) +
                            ", too little for " + std::to_string(count) +
                            " age knots: give --knots, or fewer knots");
        }
        knots.push_back(rounded);
    }
    return knots;
}

// Marks the leaves of randomly chosen plants, in the order of `leaves`. The ids are first sorted
// and made unique through the set, so the choice depends on the seed and the plants present but
// not on the order of the rows.
std::vector<bool> heldOutLeaves(const std::vector<MeasuredLeaf>& leaves, double fraction, unsigned seed)
{
    std::set<std::string> plantSet;
    for (const MeasuredLeaf& leaf : leaves) plantSet.insert(leaf.plant);
    std::vector<std::string> plants(plantSet.begin(), plantSet.end());
    // Our own shuffle: the same seed picks the same plants with any standard library.
    std::mt19937 random(seed);
    for (std::size_t i = plants.size(); i > 1; --i) std::swap(plants[i - 1], plants[random() % i]);
    // Rounds to whole plants, then keeps at least one plant on each side where possible. A
    // fraction of 0.1 of 3 plants rounds to 0 and is raised to 1; with a single plant the last
    // limit is 0 and nothing is held out. The subtraction needs at least one plant, which
    // calibrate ensures by refusing an empty list.
    std::size_t held = static_cast<std::size_t>(std::lround(fraction * static_cast<double>(plants.size())));
    if (fraction > 0.0) held = std::max<std::size_t>(held, 1);
    held = std::min(held, plants.size() - 1);
    const std::set<std::string> test(plants.begin(), plants.begin() + static_cast<std::ptrdiff_t>(held));
    std::vector<bool> heldOut;
    for (const MeasuredLeaf& leaf : leaves) heldOut.push_back(test.count(leaf.plant) > 0);
    return heldOut;
}

std::string Candidate::name() const
{
    // The straight leaf is answered first, since neither a knot count nor a loss distinguishes it.
    if (straight()) return "straight leaf";
    const std::string knots = givenKnots ? "the knots given" : std::to_string(knotCount) + " knots";
    return knots + ", " + lossName(loss) + " loss";
}

namespace {

}  // namespace

// One unsuitable rank makes the answer false for the whole data set, so leaves are not grouped
// partly by rank and partly by age. "3" and "3.0" pass, while "3.5", "0", "3a" and an empty text
// fail. The upper limit also keeps the later conversion to int in range.
bool wholeRanks(const std::vector<MeasuredLeaf>& leaves)
{
    for (const MeasuredLeaf& leaf : leaves) {
        char* end = nullptr;
        const double rank = std::strtod(leaf.rank.c_str(), &end);
        if (leaf.rank.empty() || *end != '\0' || !(rank >= 1.0 && rank <= 1e6) || rank != std::floor(rank))
            return false;
    }
    return true;
}

namespace {

// Leaves of the same group share one host angle. By rank, the text must already have passed
// wholeRanks, as it is converted here without a check. By age, the measured age is used, not the
// host age.
int hostGroupOf(const MeasuredLeaf& leaf, bool byRank)
{
    return byRank ? static_cast<int>(std::strtod(leaf.rank.c_str(), nullptr)) : ageClass(leaf.age);
}

// A file whose leaves do not bend: bendAngle 0 at one knot.
LawValues straightLaw(const std::vector<PreparedLeaf>& training, const LawBounds& bounds)
{
    // No search is made. The single knot is the middle of the training ages, rounded to hundredths
    // as in knotsFromAges.
    float low = training.front().age, high = low;
    for (const PreparedLeaf& leaf : training) {
        low = std::min(low, leaf.age);
        high = std::max(high, leaf.age);
    }
    LawValues law;
    law.bendZoneCenter = 0.5f;
    law.bendZoneShare = 0.5f;
    law.knots = {static_cast<float>(std::round(0.5 * (low + high) * 100.0) / 100.0)};
    law.angleDegrees = {0.0f};
    // Takes 0.5 if the bounds allow it and otherwise the nearer bound: a range of 0.1 to 0.4 gives
    // 0.4, and 0.6 to 0.9 gives 0.6.
    law.zoneLength = {std::max(bounds.zoneLow, std::min(0.5f, bounds.zoneHigh))};
    return law;
}

// Each leaf's bends under the law `model` holds.
std::vector<DrawnLeaf> drawnLeaves(LawModel& model, const std::vector<const PreparedLeaf*>& leaves,
                                   int elements)
{
    // The result keeps the order of `leaves`, which callers need to match it with their groups. It
    // stores pointers, so the prepared leaves must outlive it.
    std::vector<DrawnLeaf> drawn(leaves.size());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        drawn[i].leaf = leaves[i];
        model.bendingAngles(elements, leaves[i]->length, leaves[i]->age, drawn[i].bends);
    }
    return drawn;
}

// The law a candidate gives on `training` (host ages), fitted or straight.
struct CandidateFit {
    // Stays default-constructed for a straight leaf, as does `leaves`; `law` and `options` are set
    // in either case, so code that handles both kinds should read those.
    LawFitResult fit;
    LawValues law;
    LawFitOptions options;             // its knots and loss set
    std::vector<PreparedLeaf> leaves;  // as the last search saw them, each from its host angle
};

// The host's angles of the law `model` holds, fitted on `leaves`, set as each leaf's insertion.
std::vector<PreparedLeaf> atHostAngles(LawModel& model, const std::vector<PreparedLeaf>& leaves,
                                       const std::vector<int>& groups, const LawFitOptions& options)
{
    std::vector<PreparedLeaf> free = leaves;
    std::vector<const PreparedLeaf*> pointers;
    for (PreparedLeaf& leaf : free) {
        // Clears the insertion each copy came with, so that no earlier angle is carried into the
        // fit of the group angles. The pointers remain valid because `free` does not grow after it
        // was copied.
        leaf.insertion = std::nan("");
        pointers.push_back(&leaf);
    }
    const HostAngles angles =
        HostAngles::fitted(groups, drawnLeaves(model, pointers, options.elements), options.drawing);
    std::vector<PreparedLeaf> fixed = free;
    for (std::size_t i = 0; i < fixed.size(); ++i)
        fixed[i].insertion = elevationFromAxisDegrees(angles.axisDegrees(groups[i]));
    return fixed;
}

// The candidate's law on `training` (host ages): a straight leaf, or the law
// fitted twice, first each leaf at its own best angle, then each from the angle
// the host sets for its group, those angles fitted to the first law.
CandidateFit fitCandidate(const Candidate& candidate, const std::vector<PreparedLeaf>& training,
                          const std::vector<int>& groups, const LawFitOptions& base, bool atHost,
                          bool knotsGiven = false)
{
    CandidateFit f;
    // Starts from the shared options and replaces the loss, and later the knots, with the
    // candidate's own. The caller gets these options back and must use them for further work on
    // this law.
    f.options = base;
    f.options.loss = candidate.loss;
    if (candidate.straight()) {
        f.law = straightLaw(training, lawBounds(base));
        // Keeps the options in step with the law, which has its one knot at the middle age.
        f.options.knots = f.law.knots;
        return f;
    }
    // Knots are derived from the leaves only if neither the candidate nor the caller fixes them.
    // The bootstrap passes `knotsGiven` so that a candidate known by its count keeps the knots of
    // the written file.
    if (!candidate.givenKnots && !knotsGiven) {
        // Only the fields that knotsFromAges reads are filled in. `where` gives its error message
        // a subject, since no single row of the data is at fault.
        std::vector<MeasuredLeaf> ages(training.size());
        for (std::size_t i = 0; i < training.size(); ++i) {
            ages[i].age = training[i].age;
            ages[i].where = "the training leaves";
        }
        f.options.knots = knotsFromAges(ages, candidate.knotCount);
    }
    const LawFitResult shape = fitLaw(training, f.options);
    if (!atHost) {
        f.fit = shape;
        f.law = shape.law;
        f.leaves = training;
        return f;
    }
    LawModel model(base.baseParameters);
    model.set(shape.law);
    // The second search needs the first one's law, because the group angles can be fitted only
    // once the leaves' bends are known.
    f.leaves = atHostAngles(model, training, groups, f.options);
    f.fit = fitLaw(f.leaves, f.options);
    // The totals cover both searches; the second result alone would understate the work done.
    f.fit.evaluations += shape.evaluations;
    f.fit.leafEvaluations += shape.leafEvaluations;
    f.law = f.fit.law;
    return f;
}

// The errors of `evaluated` drawn by `law` at the insertion angles of their
// groups, the angles fitted on `training`.
std::vector<double> errorsAtHostAngles(const std::string& parameters,
                                       const std::vector<PreparedLeaf>& training,
                                       const std::vector<int>& trainingGroups,
                                       const std::vector<PreparedLeaf>& evaluated,
                                       const std::vector<int>& evaluatedGroups, const LawFitOptions& options)
{
    // The model is built from parameter text, so the errors are those of the file and not of
    // values held in memory.
    LawModel model(parameters);
    std::vector<const PreparedLeaf*> trainingPointers, evaluatedPointers;
    for (const PreparedLeaf& leaf : training) trainingPointers.push_back(&leaf);
    for (const PreparedLeaf& leaf : evaluated) evaluatedPointers.push_back(&leaf);
    // Evaluated leaves have no say in the angles, which are fitted on the training leaves alone.
    // This keeps held-out errors honest even though both sets use the same group numbers.
    const HostAngles angles = HostAngles::fitted(
        trainingGroups, drawnLeaves(model, trainingPointers, options.elements), options.drawing);
    const std::vector<DrawnLeaf> drawn = drawnLeaves(model, evaluatedPointers, options.elements);
    std::vector<double> errors;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const double elevation = elevationFromAxisDegrees(angles.axisDegrees(evaluatedGroups[i]));
        errors.push_back(errorAtInsertion(drawn[i].bends, *drawn[i].leaf, elevation, options.drawing));
    }
    return errors;
}

// The held-out median at the host's angles of the law in `parameters`, fitted on `training`.
double heldOutMedian(const std::string& parameters, const std::vector<PreparedLeaf>& training,
                     const std::vector<int>& trainingGroups, const std::vector<PreparedLeaf>& test,
                     const std::vector<int>& testGroups, const LawFitOptions& options)
{
    return summarise(errorsAtHostAngles(parameters, training, trainingGroups, test, testGroups, options))
        .median;
}

// Refits on the training plants drawn with replacement; the intervals of every
// fitted value and of the held-out median. Each refit is seeded by its number,
// so the intervals are the same on any number of threads.
std::vector<ValueInterval> bootstrapIntervals(const std::vector<PreparedLeaf>& training,
                                              const std::vector<std::string>& trainingPlant,
                                              const std::vector<int>& trainingGroups,
                                              const std::vector<PreparedLeaf>& test,
                                              const std::vector<int>& testGroups,
                                              const LawFitOptions& lawOptions,
                                              const CalibrationOptions& options, const Calibration& c)
{
    // Leaves are gathered by plant because plants are what is drawn. The map sorts the ids, so a
    // given random number picks the same plant regardless of the order of the rows.
    std::map<std::string, std::vector<std::size_t>> leavesOf;
    for (std::size_t i = 0; i < training.size(); ++i) leavesOf[trainingPlant[i]].push_back(i);
    std::vector<std::string> plants;
    for (const auto& entry : leavesOf) plants.push_back(entry.first);

    const LawBounds bounds = lawBounds(lawOptions);
    std::vector<ValueInterval> intervals;
    std::vector<std::vector<double>> samples;
    // Adds an interval and its empty sample list together. The order of these calls is binding:
    // each refit below pushes its values in the same order, by position and not by name.
    auto add = [&](const std::string& name, double value, double low, double high) {
        ValueInterval v;
        v.name = name;
        v.value = value;
        v.low = low;  // the bound range until the intervals replace them
        v.high = high;
        intervals.push_back(v);
        samples.emplace_back();
    };
    add("bendZoneCenter", c.law.bendZoneCenter, bounds.centerLow, bounds.centerHigh);
    add("bendZoneShare", c.law.bendZoneShare, bounds.shareLow, bounds.shareHigh);
    for (std::size_t k = 0; k < c.law.knots.size(); ++k) {
        add("bendAngle at age " + floatText(c.law.knots[k]), c.law.angleDegrees[k], bounds.angleLow,
            bounds.angleHigh);
    }
    for (std::size_t k = 0; k < c.law.knots.size(); ++k) {
        add("bendZoneLength at age " + floatText(c.law.knots[k]), c.law.zoneLength[k], bounds.zoneLow,
            bounds.zoneHigh);
    }
    const bool withTest = !test.empty();
    if (withTest) {
        // Equal limits of 0 mean that this value has no bound range, so it is not marked loose
        // later.
        add("held-out median error (host's angles)",
            heldOutMedian(c.parameters, training, trainingGroups, test, testGroups, lawOptions), 0.0, 0.0);
    }

    for (int b = 0; b < options.bootstrap; ++b) {
        std::mt19937 random(options.law.seed * 2654435761u + static_cast<unsigned>(b) + 1u);
        std::vector<PreparedLeaf> drawn;
        std::vector<int> drawnGroups;
        // Draws as many plants as there are, with repeats: A, B, C may come out as A, A, C. A
        // plant drawn twice brings all its leaves twice, each with its group.
        for (std::size_t p = 0; p < plants.size(); ++p) {
            const std::string& plant = plants[random() % plants.size()];
            for (std::size_t i : leavesOf[plant]) {
                drawn.push_back(training[i]);
                drawnGroups.push_back(trainingGroups[i]);
            }
        }
        LawFitOptions refit = lawOptions;
        refit.seed = options.law.seed + 104729u * static_cast<unsigned>(b + 1);
        refit.onStart = nullptr;
        // As the written file was fitted: at its knots and loss, from the host's angles.
        const LawValues law =
            fitCandidate(c.chosen, drawn, drawnGroups, refit, options.searchAtHostAngles, true).law;
        std::size_t v = 0;
        samples[v++].push_back(law.bendZoneCenter);
        samples[v++].push_back(law.bendZoneShare);
        for (float a : law.angleDegrees) samples[v++].push_back(a);
        for (float z : law.zoneLength) samples[v++].push_back(z);
        if (withTest) {
            // The refitted law is judged with host angles fitted on the original training leaves,
            // not on the drawn ones, so the spread shown here is that of the law.
            samples[v++].push_back(heldOutMedian(fittedParameters(lawOptions.baseParameters, law), training,
                                                 trainingGroups, test, testGroups, lawOptions));
        }
    }
    for (std::size_t v = 0; v < intervals.size(); ++v) {
        std::sort(samples[v].begin(), samples[v].end());
        // The bound range has to be read before the next lines overwrite it with the interval.
        const double range = intervals[v].high - intervals[v].low;
        intervals[v].low = quantile(samples[v], 0.05);
        intervals[v].high = quantile(samples[v], 0.95);
        // A value counts as loose when its interval covers more than half of what the bounds
        // allow. With bounds 0 to 90, an interval of 10 to 60 is 50 wide, above 45, and is loose.
        intervals[v].loose = range > 0.0 && intervals[v].high - intervals[v].low > 0.5 * range;
        intervals[v].outside =
            intervals[v].value < intervals[v].low || intervals[v].value > intervals[v].high;
    }
    return intervals;
}

// The straight leaf and the bent candidates whose knots the training ages
// allow; throws the DataError of the first when none does.
std::vector<Candidate> candidatesOf(const CalibrationOptions& options,
                                    const std::vector<MeasuredLeaf>& trainingLeaves)
{
    // The straight leaf stands first, so the list holds more than one element exactly when some
    // bent candidate was accepted.
    std::vector<Candidate> candidates = {Candidate{}};
    std::exception_ptr first;
    for (Loss loss : options.candidateLosses) {
        // Given knots leave nothing to choose but the loss, so the candidate knot counts are not
        // used.
        if (!options.law.knots.empty()) {
            candidates.push_back({0, true, loss});
            continue;
        }
        for (int count : options.candidateKnotCounts) {
            try {
                // Called only to see whether it throws; the knots themselves are chosen again for
                // each fold from that fold's leaves.
                knotsFromAges(trainingLeaves, count);
                candidates.push_back({count, false, loss});
            } catch (const DataError&) {
                if (!first) first = std::current_exception();
            }
        }
    }
    // A few impossible knot counts are tolerated as long as one bent candidate remains. If none
    // does, the caller sees why the first was refused and does not silently get a straight leaf.
    if (candidates.size() == 1 && first) std::rethrow_exception(first);
    return candidates;
}

// The choice on validation: the training plants in folds, each candidate
// fitted on all folds but one and its errors at the host's angles taken on
// that one; the scores pool every fold's leaves.
std::vector<CandidateScore> scoreCandidates(const std::vector<PreparedLeaf>& training,
                                            const std::vector<MeasuredLeaf>& trainingLeaves,
                                            const std::vector<std::string>& plants,
                                            const std::vector<int>& groups, const LawFitOptions& lawOptions,
                                            const CalibrationOptions& options, int folds)
{
    std::vector<std::string> order(std::set<std::string>(plants.begin(), plants.end()).size());
    {
        const std::set<std::string> unique(plants.begin(), plants.end());
        std::copy(unique.begin(), unique.end(), order.begin());
    }
    std::mt19937 random(options.law.seed * 48271u + 11u);
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random() % i]);
    std::map<std::string, int> foldOf;
    // Deals the shuffled plants out in turn, so fold sizes differ by at most one: 7 plants in 3
    // folds make 3, 2 and 2. A plant's leaves all land in the same fold.
    for (std::size_t i = 0; i < order.size(); ++i) foldOf[order[i]] = static_cast<int>(i) % folds;

    // Every candidate on every fold is one job; the jobs run side by side, each
    // search on one thread, which gives the same bits as on many.
    const std::vector<Candidate> candidates = candidatesOf(options, trainingLeaves);
    struct Job {
        std::vector<double> errors;
        bool fitted = true;
        std::exception_ptr failure;  // rethrown on the caller's thread
    };
    // Jobs are numbered candidate by candidate: with 5 folds, job 13 is candidate 2 on fold 3. The
    // scoring loop below uses the same formula in reverse.
    std::vector<Job> jobs(candidates.size() * static_cast<std::size_t>(folds));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic counter hands each job to exactly one worker, and a worker that finishes
        // early simply takes the next. Results go to the job's own slot, so no lock is needed.
        for (std::size_t j = next++; j < jobs.size(); j = next++) {
            const Candidate& candidate = candidates[j / static_cast<std::size_t>(folds)];
            const int fold = static_cast<int>(j % static_cast<std::size_t>(folds));
            std::vector<PreparedLeaf> inner, outer;
            std::vector<int> innerGroups, outerGroups;
            for (std::size_t i = 0; i < training.size(); ++i) {
                const bool out = foldOf.at(plants[i]) == fold;
                (out ? outer : inner).push_back(training[i]);
                (out ? outerGroups : innerGroups).push_back(groups[i]);
            }
            try {
                LawFitOptions foldOptions = lawOptions;
                foldOptions.onStart = nullptr;
                foldOptions.threads = 1;
                // The seed depends on the fold and not on the candidate, so all candidates meet a
                // fold with the same seed and their scores stay comparable.
                foldOptions.seed = options.law.seed + 7919u * static_cast<unsigned>(fold + 1);
                const CandidateFit f =
                    fitCandidate(candidate, inner, innerGroups, foldOptions, options.searchAtHostAngles);
                jobs[j].errors = errorsAtHostAngles(fittedParameters(lawOptions.baseParameters, f.law), inner,
                                                    innerGroups, outer, outerGroups, lawOptions);
            } catch (const DataError&) {
                jobs[j].fitted = false;  // ages too close for its knots on this fold
            } catch (...) {
                // An exception that left the thread's function would terminate the program, so it
                // is stored here and the worker carries on with other jobs.
                jobs[j].failure = std::current_exception();
            }
        }
    };
    const int threads =
        std::max(1, std::min(options.law.threads > 0 ? options.law.threads
                                                     : static_cast<int>(std::thread::hardware_concurrency()),
                             static_cast<int>(jobs.size())));
    std::vector<std::thread> team;
    for (int t = 0; t < threads; ++t) team.emplace_back(work);
    for (std::thread& t : team) t.join();
    // Done after all threads have joined. If several jobs failed, the one with the lowest number
    // is reported, whichever failed first in time.
    for (const Job& job : jobs) {
        if (job.failure) std::rethrow_exception(job.failure);
    }

    std::vector<CandidateScore> scores;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        CandidateScore score;
        score.candidate = candidates[k];
        score.fitted = true;
        std::vector<double> errors;  // in the folds' order
        for (int fold = 0; fold < folds; ++fold) {
            const Job& job = jobs[k * static_cast<std::size_t>(folds) + static_cast<std::size_t>(fold)];
            // One fold without a fit rules the candidate out, since its errors would cover fewer
            // leaves than those of the others.
            score.fitted = score.fitted && job.fitted;
            errors.insert(errors.end(), job.errors.begin(), job.errors.end());
        }
        if (score.fitted) {
            // The errors of all folds are summarised together, so a fold with more leaves weighs
            // more than it would in an average of fold medians. The score is the plain mean of
            // three figures: 4, 5 and 9 give 6.
            const ErrorSummary s = summarise(errors);
            score.median = s.median;
            score.mean = s.mean;
            score.p90 = s.p90;
            score.score = (s.median + s.mean + s.p90) / 3.0;
        }
        scores.push_back(score);
    }
    return scores;
}

}  // namespace

// Picks the lowest score among the candidates that are no worse than the straight leaf in median,
// mean and 90th percentile. Against a straight leaf at 6, 7, 12, a bent one at 5, 6, 13 is refused
// although its score of 8 beats 8.33. It also records `eligible` in the list. The result points
// into `scores`, so it is valid only while that vector is unchanged, and it is null when nothing
// was fitted.
const CandidateScore* chooseCandidate(std::vector<CandidateScore>& scores)
{
    const CandidateScore* straight = nullptr;
    for (const CandidateScore& s : scores) {
        if (s.fitted && s.candidate.straight()) straight = &s;
    }
    // Starting from the straight leaf, together with the strict comparison below, is what lets it
    // win a tie.
    const CandidateScore* best = straight;
    for (CandidateScore& s : scores) {
        s.eligible = s.fitted &&
                     (s.candidate.straight() || straight == nullptr ||
                      (s.median <= straight->median && s.mean <= straight->mean && s.p90 <= straight->p90));
        // Ties go to the earlier, and to the straight leaf.
        if (s.eligible && !s.candidate.straight() && (best == nullptr || s.score < best->score)) best = &s;
    }
    if (best == nullptr) {
        for (const CandidateScore& s : scores) {
            if (s.fitted && (best == nullptr || s.score < best->score)) best = &s;
        }
    }
    return best;
}

// Leaves enter with measured ages and keep them in `leaves`; the prepared copies and
// `trainingLeaves` are moved to host ages, while age classes and groups stay on the measured
// scale. Unusable options or ages raise std::invalid_argument, unusable data a DataError. With
// more than one repeat the function calls itself on later seeds.
Calibration calibrate(const std::vector<MeasuredLeaf>& leaves, const CalibrationOptions& options)
{
    checkCalibrationOptions(options);
    if (leaves.empty()) throw DataError("no leaves to fit");
    for (const MeasuredLeaf& leaf : leaves) {
        const double host = options.ages.scale * static_cast<double>(leaf.age) + options.ages.offset;
        // Checked in double precision before the age is narrowed to float. The negated comparison
        // also catches NaN.
        if (!(std::fabs(host) <= largestAge)) {
            throw std::invalid_argument("the age scale " + doubleText(options.ages.scale) + " and offset " +
                                        doubleText(options.ages.offset) + " put the data age " +
                                        floatText(leaf.age) + " (" + leaf.where + ") at the host age " +
                                        doubleText(host) + ", beyond " + doubleText(largestAge) +
                                        ", which the file's single-precision look-up cannot take");
        }
    }
    const auto began = std::chrono::steady_clock::now();
    Calibration c;
    warnAboutLabels(leaves, c.warnings);
    const std::vector<bool> test = heldOutLeaves(leaves, options.testFraction, options.law.seed);
    std::vector<MeasuredLeaf> trainingLeaves;  // with host ages
    std::set<std::string> trainingPlants, testPlants;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        (test[i] ? testPlants : trainingPlants).insert(leaves[i].plant);
        if (!test[i]) {
            // A separate copy, since knots are chosen from MeasuredLeaf ages and must come out on
            // the host's scale.
            trainingLeaves.push_back(leaves[i]);
            trainingLeaves.back().age = options.ages.hostAge(leaves[i].age);
        }
    }
    c.trainingPlants = static_cast<int>(trainingPlants.size());
    c.testPlants = static_cast<int>(testPlants.size());
    c.holdOutAsked = options.testFraction > 0.0;
    if (c.holdOutAsked && c.testPlants == 0) {
        c.warnings.push_back("nothing held out: the leaves are on " + std::to_string(c.trainingPlants) +
                             " plant, which the fit needs for training; the figures are on the training "
                             "leaves and do not count. Hold out plants from data of several plants (the "
                             "plant column, or --plant-column)");
    }
    // Decided over all leaves, held-out ones included, so that both sets are grouped the same way
    // and a test leaf can use the angle of its training group.
    c.anglesByRank = wholeRanks(leaves);

    LawFitOptions lawOptions = options.law;
    std::vector<PreparedLeaf> prepared = prepareLeaves(leaves);
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        // The law cuts the leaf in single precision and the errors add squares:
        // lengths far from any unit's would overflow or vanish on the way.
        const double length = prepared[i].length;
        if (!(length >= smallestLeafLength && length <= largestLeafLength)) {
            throw DataError(leaves[i].where + ": leaf " + leaves[i].id + " is " + doubleText(length) +
                            " long, outside " + doubleText(smallestLeafLength) + " to " +
                            doubleText(largestLeafLength) +
                            ", where its errors could not be computed: give the coordinates in a unit "
                            "such as mm or cm");
        }
        prepared[i].age = options.ages.hostAge(prepared[i].age);
    }
    std::vector<PreparedLeaf> training;
    std::vector<std::string> trainingPlant;
    std::vector<int> groups, trainingGroups;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        // `groups` covers all leaves, while `trainingGroups` matches `training` by position; the
        // three training vectors must be extended together.
        groups.push_back(hostGroupOf(leaves[i], c.anglesByRank));
        if (!test[i]) {
            training.push_back(prepared[i]);
            trainingPlant.push_back(leaves[i].plant);
            trainingGroups.push_back(groups[i]);
        }
    }

    // The candidate written: the best on validation, or the one the options name.
    c.chosen = Candidate{options.law.knots.empty() ? options.knotCount : 0, !options.law.knots.empty(),
                         options.law.loss};
    // No more folds than training plants, so that none is empty: 5 folds asked with 3 plants
    // become 3. Below 2 folds there would be no plants left to fit on, so the choice is skipped.
    c.validationFolds = std::min(options.validationFolds, c.trainingPlants);
    if (c.validationFolds >= 2) {
        c.candidates = scoreCandidates(training, trainingLeaves, trainingPlant, trainingGroups, lawOptions,
                                       options, c.validationFolds);
        // Without a fitted candidate the one named by the options stays chosen.
        if (const CandidateScore* best = chooseCandidate(c.candidates)) c.chosen = best->candidate;
    } else {
        c.validationFolds = 0;
        if (options.validationFolds > 0)
            c.warnings.push_back("no choice on validation: it needs at least 2 training plants");
    }
    // The knots of the winner are taken anew from all training leaves, because those used during
    // validation came from parts of them.
    if (!c.chosen.straight() && !c.chosen.givenKnots && options.law.knots.empty())
        lawOptions.knots = knotsFromAges(trainingLeaves, c.chosen.knotCount);
    lawOptions.loss = c.chosen.loss;
    std::vector<PreparedLeaf> searched;  // the training leaves as the last search saw them
    {
        CandidateFit f =
            fitCandidate(c.chosen, training, trainingGroups, lawOptions, options.searchAtHostAngles);
        c.fit = f.fit;
        c.law = f.law;
        // From here on the options hold the knots and loss of the written law; the objective,
        // bounds and bootstrap below depend on that.
        lawOptions = f.options;
        searched = std::move(f.leaves);
    }
    // The values as they were found: the file's numbers read back to the same floats.
    c.parameters = fittedParameters(options.law.baseParameters, c.law);
    c.fit.onBounds =
        c.chosen.straight() ? std::vector<std::string>{} : valuesOnBounds(c.law, lawBounds(lawOptions));

    // Every figure comes from the file as written, read by the plug-in's own reader.
    LawModel model(c.parameters);
    // A straight leaf was not searched, so it has no searched leaves and no objective to compute.
    c.fileObjective = c.chosen.straight() ? 0.0 : objectiveOf(model, c.law, searched, lawOptions);
    std::vector<float> angles;
    for (float knot : c.law.knots) {
        KnotShape shape;
        shape.age = knot;
        const model::BendLawAtAge atKnot = model.lawAt(knot);
        model::leafBends(atKnot, lawOptions.elements, 1.0, angles);
        shape.largestTurnDegrees = model::largestElementTurn(angles) * degreesPerRadian;
        shape.midrib = model::hostMidrib(atKnot, lawOptions.elements, 1.0, 0.0);
        c.knotShapes.push_back(shape);
    }
    // The fold limit at every age the search held it at, between the knots too.
    c.largestTurnDegrees = largestTurnDegrees(model, c.law.knots, lawOptions.elements, &c.largestTurnAge);
    if (c.largestTurnDegrees > foldDegrees) {
        c.warnings.push_back(
            "fold: at age " + floatText(c.largestTurnAge) + " the fitted file turns one element by " +
            doubleText(std::round(c.largestTurnDegrees * 100.0) / 100.0) + " degrees (more than " +
            doubleText(foldDegrees) + "): the host draws a kink there, not an arc");
    }
    if (!c.chosen.straight()) {
        // The zone end as pemlo-check computes it; past the tip only where the bounds asked for it.
        std::string past;
        for (std::size_t k = 0; k < c.law.knots.size(); ++k) {
            // The zone is centred on `bendZoneCenter`, so half its length lies beyond: a centre of
            // 0.9 and a length of 0.4 end at 1.1, past the tip at 1.
            const float zoneEnd = 0.5f * c.law.zoneLength[k] + c.law.bendZoneCenter;
            if (zoneEnd > 1.0f) {
                past += (past.empty() ? "" : ", ") + floatText(c.law.knots[k]) + " (zone end at " +
                        floatText(zoneEnd) + ")";
            }
        }
        if (!past.empty()) {
            c.warnings.push_back("zone: the fitted zone reaches past the tip at age " + past +
                                 " of the axis length, as the bounds of bendZoneCenter and bendZoneLength "
                                 "ask: no element lies beyond it");
        }
    }
    if (options.bootstrap > 0 && !c.chosen.straight()) {
        std::vector<PreparedLeaf> testLeaves;
        std::vector<int> testGroups;
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            if (!test[i]) continue;
            testLeaves.push_back(prepared[i]);
            testGroups.push_back(groups[i]);
        }
        // The count concerns the training plants after the split; two plants with one held out
        // also end up here.
        if (c.trainingPlants < 2) {
            c.warnings.push_back(
                "no bootstrap: it draws the training plants with replacement, and with " +
                std::to_string(c.trainingPlants) +
                " training plant every refit sees the same leaves, so its intervals "
                "would have zero width whatever the data; give the leaves of several plants");
        } else {
            // `c` must already hold the chosen candidate, the law and the parameter text, which
            // the refits start from or are compared with.
            c.intervals = bootstrapIntervals(training, trainingPlant, trainingGroups, testLeaves, testGroups,
                                             lawOptions, options, c);
            std::string outside;
            for (const ValueInterval& v : c.intervals) {
                if (v.outside) outside += (outside.empty() ? "" : ", ") + v.name;
            }
            if (!outside.empty()) {
                c.warnings.push_back("bootstrap: the fit's own value lies outside its 5-95 % interval for " +
                                     outside +
                                     ": the refits find other optima than the fit on all training plants, so "
                                     "these values are not pinned by the data (more --starts may help)");
            }
        }
    }

    // The host's angles by group, of the file and of a straight leaf, on the training leaves.
    std::vector<const PreparedLeaf*> trainingPointers, all;
    for (const PreparedLeaf& leaf : training) trainingPointers.push_back(&leaf);
    for (const PreparedLeaf& leaf : prepared) all.push_back(&leaf);
    // The straight leaf further down gets angles fitted for itself on the same training leaves.
    // Lending it the bent law's angles would make the baseline look worse than it is.
    const HostAngles fileAngles = HostAngles::fitted(
        trainingGroups, drawnLeaves(model, trainingPointers, lawOptions.elements), lawOptions.drawing);
    const std::vector<float> straight(static_cast<std::size_t>(lawOptions.elements), 0.0f);
    std::vector<DrawnLeaf> straightTraining;
    for (const PreparedLeaf* leaf : trainingPointers) straightTraining.push_back({leaf, straight});
    const HostAngles straightAngles =
        HostAngles::fitted(trainingGroups, straightTraining, lawOptions.drawing);
    c.hostAxisDegrees = fileAngles.byGroup();
    c.straightAxisDegrees = straightAngles.byGroup();
    // Drawn for all leaves in their original order, so that index i means the same leaf in
    // `drawn`, `prepared`, `groups` and `leaves` below.
    const std::vector<DrawnLeaf> drawn = drawnLeaves(model, all, lawOptions.elements);

    const ClassMedians medians(prepared, leaves, test);
    std::vector<LeafFit> perLeaf;
    if (options.perLeaf) perLeaf = fitEachLeaf(prepared, options);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        LeafOutcome o;
        o.id = leaves[i].id;
        o.plant = leaves[i].plant;
        o.age = leaves[i].age;
        o.hostAge = prepared[i].age;
        o.rank = leaves[i].rank;
        o.test = test[i];
        o.hostGroup = groups[i];
        const std::vector<float>& bends = drawn[i].bends;
        const double elevation = elevationFromAxisDegrees(fileAngles.axisDegrees(groups[i]));
        // This error uses the angle shared by the group, while `fitted` further down lets the leaf
        // choose its own. The gap between the two shows how much of the error is due to the shared
        // angle and not to the bends.
        o.atHostAngle = {elevation, errorAtInsertion(bends, prepared[i], elevation, lawOptions.drawing)};
        drawMidrib(bends, prepared[i].length, elevation, lawOptions.drawing, o.hostMidrib);
        const double straightElevation = elevationFromAxisDegrees(straightAngles.axisDegrees(groups[i]));
        o.straightAtHostAngle = {straightElevation, errorAtInsertion(straight, prepared[i], straightElevation,
                                                                     lawOptions.drawing)};
        o.fitted = fitInsertionWholeTurn(bends, prepared[i], lawOptions.drawing);
        drawMidrib(bends, prepared[i].length, o.fitted.insertion, lawOptions.drawing, o.fittedMidrib);
        o.straight = fitInsertion(straight, prepared[i], Drawing::plain);
        // Asked with the measured age, because the classes were built on that scale.
        o.classMedian = fitShape(medians.of(leaves[i].age), prepared[i]);
        if (options.perLeaf) o.perLeaf = perLeaf[i];
        c.leaves.push_back(o);
    }

    // The held-out figures again on the seeds after this one, for their spread.
    auto figures = [](const Calibration& run, unsigned seed) {
        std::vector<double> file, flat;
        for (const LeafOutcome& l : run.leaves) {
            // Keeps only the leaves on the side that countingSet names for this run, the same side
            // for the file and for the straight leaf, so the two summaries compare like with like.
            if (l.test != countingSet(run)) continue;
            file.push_back(l.atHostAngle.errorPercent);
            flat.push_back(l.straightAtHostAngle.errorPercent);
        }
        const ErrorSummary a = summarise(file), b = summarise(flat);
        return RepeatFigures{seed, run.chosen.name(), a.median, a.mean, a.p90, b.median, b.mean, b.p90};
    };
    // This run's own figures come first; with seed 7 and 3 repeats the list covers seeds 7, 8 and
    // 9.
    c.repeats.push_back(figures(c, options.law.seed));
    for (int r = 1; r < options.repeats; ++r) {
        CalibrationOptions again = options;
        // A single repeat ends the recursion at one level. The bootstrap and the fits per leaf are
        // switched off because the figures do not use them.
        again.repeats = 1;
        again.bootstrap = 0;
        again.perLeaf = false;
        // The new seed changes the held-out plants, the folds and the searches together, so the
        // spread covers all these sources, and a repeat may choose another candidate.
        again.law.seed = options.law.seed + static_cast<unsigned>(r);
        again.law.onStart = nullptr;
        c.repeats.push_back(figures(calibrate(leaves, again), again.law.seed));
    }
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return c;
}

}  // namespace fit
