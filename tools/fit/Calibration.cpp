// Calibrating a parameter file from measured midribs: the whole fit in one call.
#include "tools/fit/Calibration.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "model/HostMidrib.h"
#include "support/NumberText.h"
#include "tools/fit/Angles.h"
#include "tools/fit/ErrorSummary.h"
#include "tools/fit/ParameterText.h"

using support::doubleText;
using support::floatText;

namespace fit {

namespace {

}  // namespace

// Throws std::invalid_argument at the first option that cannot be used, whereas trouble with the
// measured data is a DataError. calibrate() calls this before all else, and the code after it
// relies on these ranges without testing them again.
void checkCalibrationOptions(const CalibrationOptions& options)
{
    const LawFitOptions& law = options.law;
    if (law.elements < 1) throw std::invalid_argument("the leaf needs at least one element");
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    // The tests below use the same form. 1 itself is excluded, as it would ask for no training
    // plants.
    if (!(options.testFraction >= 0.0 && options.testFraction < 1.0)) {
        throw std::invalid_argument("the test fraction must lie from 0 to below 1");
    }
    // The knot count matters only when no knots are given, as knotsFromAges() is then called with
    // it.
    if (law.knots.empty() && options.knotCount < 1)
        throw std::invalid_argument("at least one knot is needed");
    if (!(law.smooth >= 0.0) || !std::isfinite(law.smooth)) {
        throw std::invalid_argument("the smoothness weight must be a finite number, 0 or more");
    }
    for (std::size_t k = 0; k < law.knots.size(); ++k) {
        // Equal neighbours are refused as well: 1, 2, 2 fails at the third knot.
        if (!std::isfinite(law.knots[k]) || (k > 0 && !(law.knots[k] > law.knots[k - 1]))) {
            throw std::invalid_argument("the knots must be finite ages in increasing order");
        }
    }
    if (!(options.ages.scale > 0.0) || !std::isfinite(options.ages.scale)) {
        throw std::invalid_argument("the age scale must be a finite number above 0");
    }
    if (!std::isfinite(options.ages.offset))
        throw std::invalid_argument("the age offset must be a finite number");
    if (!(law.lossScale > 0.0) || !std::isfinite(law.lossScale)) {
        throw std::invalid_argument("the loss scale must be a finite number above 0");
    }
    if (options.bootstrap < 0) throw std::invalid_argument("the bootstrap's refits must be 0 or more");
    lawBounds(law);  // refuses bad ranges before any work
}

namespace {

// The median of each coordinate over the leaves' midribs scaled to length 1.
Polyline medianShape(const std::vector<const PreparedLeaf*>& leaves)
{
    // Every leaf must have comparedPoints samples and a length above 0, and the list must not be
    // empty. x and y get their medians separately, so a point of the result need not lie on any
    // one leaf's midrib.
    Polyline shape(comparedPoints);
    std::vector<double> xs, ys;
    for (int k = 0; k < comparedPoints; ++k) {
        xs.clear();
        ys.clear();
        for (const PreparedLeaf* leaf : leaves) {
            xs.push_back(leaf->samples[static_cast<std::size_t>(k)].x / leaf->length);
            ys.push_back(leaf->samples[static_cast<std::size_t>(k)].y / leaf->length);
        }
        // Sorts its argument in place, which is harmless as xs and ys are refilled for the next
        // point. An even count takes the mean of the middle two: 0.1, 0.2, 0.4, 0.9 gives 0.3.
        auto median = [](std::vector<double>& v) {
            std::sort(v.begin(), v.end());
            const std::size_t n = v.size();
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
    // The three lists run in parallel, one item per leaf. Classes come from the measured ages, not
    // the host ages that prepared leaves carry by now, so of() must be asked with a measured age
    // too.
    ClassMedians(const std::vector<PreparedLeaf>& leaves, const std::vector<MeasuredLeaf>& measured,
                 const std::vector<bool>& test)
    {
        std::map<int, std::vector<const PreparedLeaf*>> byClass;
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            // Held-out leaves are left out, so that their comparison with a class median is a
            // prediction and not partly a comparison with themselves. A class appears in the map
            // only with its first member, so medianShape() never gets an empty list.
            if (!test[i]) byClass[ageClass(measured[i].age)].push_back(&leaves[i]);
        }
        for (const auto& [c, members] : byClass) shapes_[c] = medianShape(members);
    }

    // Needs at least one training class, which heldOutLeaves() ensures by leaving a plant for
    // training. The reference stays valid as long as this object lives.
    const Polyline& of(float age) const
    {
        const int c = ageClass(age);
        // The first class at or above the one wanted; past the last class, the last one serves.
        auto above = shapes_.lower_bound(c);
        if (above == shapes_.end()) return std::prev(above)->second;
        if (above->first == c || above == shapes_.begin()) return above->second;
        auto below = std::prev(above);
        // With classes 3 and 6, an age of 4.2 is class 4: the distances are 1 and 2, so class 3 is
        // taken. A tie goes to the younger class.
        return c - below->first <= above->first - c ? below->second : above->second;
    }

private:
    std::map<int, Polyline> shapes_;
};

// Fits each leaf by itself, as a measure of how close the law can come when it need not serve
// other leaves. The result has the order of the leaves, whatever the number of threads.
std::vector<LeafFit> fitEachLeaf(const std::vector<PreparedLeaf>& leaves, const CalibrationOptions& options)
{
    std::vector<LeafFit> fits(leaves.size());
    // No more threads than leaves, and at least one, also when hardware_concurrency() cannot tell
    // and returns 0.
    const int threads = std::max(
        1, std::min<int>(options.law.threads > 0 ? options.law.threads
                                                 : static_cast<int>(std::thread::hardware_concurrency()),
                         static_cast<int>(leaves.size())));
    // One model per worker, since set() changes the model and the threads must not share it.
    std::vector<std::unique_ptr<LawModel>> models;
    for (int t = 0; t < threads; ++t)
        models.push_back(std::make_unique<LawModel>(options.law.baseParameters));
    auto work = [&](int worker) {
        // Worker t takes leaves t, t + threads, t + 2 * threads and so on. No leaf goes to two
        // workers, and each writes only its own items of fits, so no lock is needed.
        for (std::size_t i = static_cast<std::size_t>(worker); i < leaves.size();
             i += static_cast<std::size_t>(threads)) {
            LawFitOptions one = options.law;
            // A single knot at the leaf's own age, so the law has just one angle and one zone
            // length to find; with nothing between knots to smooth, the weight is 0.
            one.knots = {leaves[i].age};
            one.smooth = 0.0;
            one.starts = options.perLeafStarts;
            // Seeded by the leaf's index and not by the worker, so the split into threads does not
            // change the result.
            one.seed = options.law.seed + static_cast<unsigned>(i);
            one.globalEvaluations = 2000;
            one.localEvaluations = 600;
            // The caller's progress callback is dropped, as it would otherwise be called from
            // several threads at once.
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

// The model must already hold the law to be judged. The test list must not be empty; callers check
// that.
double heldOutMedian(LawModel& model, const std::vector<PreparedLeaf>& test, const LawFitOptions& options)
{
    std::vector<double> errors;
    for (const PreparedLeaf& leaf : test)
        errors.push_back(fitLeaf(model, leaf, options.elements, options.drawing).errorPercent);
    return summarise(errors).median;
}

// Refits on the training plants drawn with replacement; the intervals of every
// fitted value and of the held-out median. Each refit is seeded by its number,
// so the intervals are the same on any number of threads.
std::vector<ValueInterval> bootstrapIntervals(const std::vector<PreparedLeaf>& training,
                                              const std::vector<std::string>& trainingPlant,
                                              const std::vector<PreparedLeaf>& test,
                                              const LawFitOptions& lawOptions,
                                              const CalibrationOptions& options, const Calibration& c)
{
    // Plants are drawn, not single leaves, because leaves of one plant resemble each other and
    // drawing them singly would make the intervals too narrow.
    std::map<std::string, std::vector<std::size_t>> leavesOf;
    for (std::size_t i = 0; i < training.size(); ++i) leavesOf[trainingPlant[i]].push_back(i);
    std::vector<std::string> plants;
    for (const auto& entry : leavesOf) plants.push_back(entry.first);

    const LawBounds bounds = lawBounds(lawOptions);
    std::vector<ValueInterval> intervals;
    std::vector<std::vector<double>> samples;
    // Opens one interval together with its list of samples. The order of these calls is the order
    // in which each refit below pushes its values, so a value added here needs a push at the same
    // place there.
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
    LawModel fitted(c.parameters);
    // The held-out median has no bounds, so its range is 0 and it is never marked as loose below.
    if (withTest) add("held-out median error", heldOutMedian(fitted, test, lawOptions), 0.0, 0.0);

    for (int b = 0; b < options.bootstrap; ++b) {
        std::mt19937 random(options.law.seed * 2654435761u + static_cast<unsigned>(b) + 1u);
        std::vector<PreparedLeaf> drawn;
        // As many draws as there are plants, with repeats: of plants A, B and C a refit may see A,
        // A and C. A plant drawn twice brings its leaves twice and so weighs double.
        for (std::size_t p = 0; p < plants.size(); ++p) {
            const std::string& plant = plants[random() % plants.size()];
            for (std::size_t i : leavesOf[plant]) drawn.push_back(training[i]);
        }
        // lawOptions already has its knots fixed, so every refit has the same knots and its values
        // line up with the intervals.
        LawFitOptions refit = lawOptions;
        refit.seed = options.law.seed + 104729u * static_cast<unsigned>(b + 1);
        refit.onStart = nullptr;
        // Rounded as the real fit is, so that the samples are values a file could hold.
        const LawValues law = roundedForFile(fitLaw(drawn, refit).law);
        std::size_t v = 0;
        samples[v++].push_back(law.bendZoneCenter);
        samples[v++].push_back(law.bendZoneShare);
        for (float a : law.angleDegrees) samples[v++].push_back(a);
        for (float z : law.zoneLength) samples[v++].push_back(z);
        if (withTest) {
            // Starts from the base parameters and this refit's law; the test leaves stay the same
            // for all refits, so the spread comes from the training plants alone.
            LawModel model(fittedParameters(lawOptions.baseParameters, law));
            samples[v++].push_back(heldOutMedian(model, test, lawOptions));
        }
    }
    for (std::size_t v = 0; v < intervals.size(); ++v) {
        std::sort(samples[v].begin(), samples[v].end());
        // Read before the next two lines overwrite the bounds with the 5% and 95% quantiles, which
        // enclose the middle 90% of the refits. Bounds of 0 to 40 with quantiles of 10 and 35 give
        // 25, more than half of 40, so the value is loose: the data hardly narrow it down.
        const double range = intervals[v].high - intervals[v].low;
        intervals[v].low = quantile(samples[v], 0.05);
        intervals[v].high = quantile(samples[v], 0.95);
        intervals[v].loose = range > 0.0 && intervals[v].high - intervals[v].low > 0.5 * range;
    }
    return intervals;
}

// Warnings about the data: a label-like column of several values in one fit,
// a plant id shared by leaves of several such values.
void warnAboutLabels(const std::vector<MeasuredLeaf>& leaves, std::vector<std::string>& warnings)
{
    std::map<std::string, std::map<std::string, int>> valuesOf;  // column -> value -> leaves
    std::map<std::string, std::map<std::string, std::set<std::string>>>
        plantValues;  // column -> plant -> values
    // Builds the list of values with their leaf counts, such as "A 12, B 30", in the order of the
    // map and so the same for any order of leaves.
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
        // A column with a single value can neither mix data nor split a plant.
        if (values.size() < 2) continue;
        const std::vector<std::string>& context = plantContextColumnNames();
        // Columns that describe a plant's context are expected to vary within one fit, so they get
        // no warning about mixed data. The test for merged plants below still applies to them.
        if (std::find(context.begin(), context.end(), column) == context.end()) {
            warnMixed(column, values);
        }
        int shared = 0;
        std::string example;
        // Counts the plant ids whose leaves carry two or more values of this column, and keeps the
        // first as the example.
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

// Whole years or days alike, whatever the unit of the age: 3.0 to 3.9 are class 3. The floor
// matters below 0, where a bare cast would put -0.5 into class 0 instead of -1.
int ageClass(float age)
{
    return static_cast<int>(std::floor(age));
}

// Spreads the knots evenly from the youngest to the oldest leaf, rounded to hundredths: ages 2 to
// 10 with 5 knots give 2, 4, 6, 8, 10. Needs at least one leaf and a count of 1 or more.
std::vector<float> knotsFromAges(const std::vector<MeasuredLeaf>& leaves, int count)
{
    float low = leaves.front().age;
    float high = low;
    for (const MeasuredLeaf& leaf : leaves) {
        low = std::min(low, leaf.age);
        high = std::max(high, leaf.age);
    }
    // A single knot goes to the middle of the ages. It is handled first because the spacing below
    // divides by count - 1, and because it works even if all ages are equal.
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
        // Rounding can make neighbours equal: ages 1.00 to 1.02 with 4 knots give 1.00, 1.01,
        // 1.01, and the law needs strictly increasing knots.
        if (!knots.empty() && !(rounded > knots.back())) {
            throw DataError("the leaves' ages span " + floatText(low) + " to " + floatText(high) +
                            ", too little for " + std::to_string(count) +
                            " age knots: give --knots, or fewer knots");
        }
        knots.push_back(rounded);
    }
    return knots;
}

// Holds out whole plants, so that no plant has leaves on both sides of the split. Needs at least
// one leaf, as the number of plants less one is taken below.
std::vector<bool> heldOutLeaves(const std::vector<MeasuredLeaf>& leaves, double fraction, unsigned seed)
{
    // Sorted and without duplicates, so the choice depends on the plant names and the seed but not
    // on the order of the leaves.
    std::set<std::string> plantSet;
    for (const MeasuredLeaf& leaf : leaves) plantSet.insert(leaf.plant);
    std::vector<std::string> plants(plantSet.begin(), plantSet.end());
    // Our own shuffle: the same seed picks the same plants with any standard library.
    std::mt19937 random(seed);
    for (std::size_t i = plants.size(); i > 1; --i) std::swap(plants[i - 1], plants[random() % i]);
    // 12 plants at 0.2 give 2.4, so 2 are held out. 4 plants at 0.05 round to 0 and are raised to
    // 1, as a test was asked for. The cap then keeps one plant for training, so a single plant is
    // never held out.
    std::size_t held = static_cast<std::size_t>(std::lround(fraction * static_cast<double>(plants.size())));
    if (fraction > 0.0) held = std::max<std::size_t>(held, 1);
    held = std::min(held, plants.size() - 1);
    const std::set<std::string> test(plants.begin(), plants.begin() + static_cast<std::ptrdiff_t>(held));
    std::vector<bool> heldOut;
    for (const MeasuredLeaf& leaf : leaves) heldOut.push_back(test.count(leaf.plant) > 0);
    return heldOut;
}

// The order of the steps matters: the split comes before the knots, so that test leaves do not
// influence them, and the law and parameters are set before the bootstrap reads them from c.
Calibration calibrate(const std::vector<MeasuredLeaf>& leaves, const CalibrationOptions& options)
{
    checkCalibrationOptions(options);
    if (leaves.empty()) throw DataError("no leaves to fit");
    const auto began = std::chrono::steady_clock::now();
    Calibration c;
    warnAboutLabels(leaves, c.warnings);
    const std::vector<bool> test = heldOutLeaves(leaves, options.testFraction, options.law.seed);
    std::vector<MeasuredLeaf> trainingLeaves;  // with host ages
    std::set<std::string> trainingPlants, testPlants;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        (test[i] ? testPlants : trainingPlants).insert(leaves[i].plant);
        if (!test[i]) {
            // A copy, so that the leaves themselves keep their measured ages for the class medians
            // and the report.
            trainingLeaves.push_back(leaves[i]);
            trainingLeaves.back().age = options.ages.hostAge(leaves[i].age);
        }
    }
    c.trainingPlants = static_cast<int>(trainingPlants.size());
    c.testPlants = static_cast<int>(testPlants.size());

    LawFitOptions lawOptions = options.law;
    // Knots given by the caller are used as they are and must therefore be host ages already.
    if (lawOptions.knots.empty()) lawOptions.knots = knotsFromAges(trainingLeaves, options.knotCount);
    // Stays parallel to leaves, so one index serves both, and from the next line on its ages are
    // host ages.
    std::vector<PreparedLeaf> prepared = prepareLeaves(leaves);
    for (PreparedLeaf& p : prepared) p.age = options.ages.hostAge(p.age);
    std::vector<PreparedLeaf> training;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        if (!test[i]) training.push_back(prepared[i]);
    }

    c.fit = fitLaw(training, lawOptions);
    c.law = roundedForFile(c.fit.law);
    c.parameters = fittedParameters(options.law.baseParameters, c.law);
    // Judged on the rounded law, since rounding can move a value onto its bound or off it.
    c.fit.onBounds = valuesOnBounds(c.law, lawBounds(lawOptions));

    // Every figure comes from the file as written, read by the plug-in's own reader.
    LawModel model(c.parameters);
    std::vector<float> angles;
    for (float knot : c.law.knots) {
        KnotShape shape;
        shape.age = knot;
        const model::BendLawAtAge atKnot = model.lawAt(knot);
        model::leafBends(atKnot, lawOptions.elements, 1.0, angles);
        // The turns are in radians and the threshold is in degrees. The comparison uses the exact
        // value; only the message rounds it, for example 31.26 to 31.3.
        shape.largestTurnDegrees = model::largestElementTurn(angles) * degreesPerRadian;
        shape.midrib = model::hostMidrib(atKnot, lawOptions.elements, 1.0, 0.0);
        if (shape.largestTurnDegrees > foldDegrees) {
            c.warnings.push_back(
                "fold: at age " + floatText(knot) + " the fitted file turns one element by " +
                doubleText(std::round(shape.largestTurnDegrees * 10.0) / 10.0) + " degrees (more than " +
                doubleText(foldDegrees) + "): the host draws a kink there, not an arc");
        }
        c.knotShapes.push_back(shape);
    }
    if (options.bootstrap > 0) {
        // Filled in the same order as training, skipping the same leaves, because the bootstrap
        // matches the two by index.
        std::vector<std::string> trainingPlant;
        std::vector<PreparedLeaf> testLeaves;
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            if (test[i]) {
                testLeaves.push_back(prepared[i]);
            } else {
                trainingPlant.push_back(leaves[i].plant);
            }
        }
        c.intervals = bootstrapIntervals(training, trainingPlant, testLeaves, lawOptions, options, c);
    }
    const ClassMedians medians(prepared, leaves, test);
    // A leaf without any bend, as a baseline: only its insertion is fitted.
    const std::vector<float> straight(static_cast<std::size_t>(lawOptions.elements), 0.0f);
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
        // Training and test leaves alike are measured against the one fitted law; the test flag
        // tells them apart afterwards.
        o.fitted = fitLeaf(model, prepared[i], lawOptions.elements, lawOptions.drawing);
        // Overwrites the buffer left from the knots above with this leaf's angles, from which its
        // midrib is then drawn at the insertion just fitted.
        model.bendingAngles(lawOptions.elements, prepared[i].length, prepared[i].age, angles);
        drawMidrib(angles, prepared[i].length, o.fitted.insertion, lawOptions.drawing, o.fittedMidrib);
        o.straight = fitInsertion(straight, prepared[i], Drawing::plain);
        // Looked up by the measured age, as the classes were built from measured ages.
        o.classMedian = fitShape(medians.of(leaves[i].age), prepared[i]);
        if (options.perLeaf) o.perLeaf = perLeaf[i];
        c.leaves.push_back(o);
    }
    // Taken from a steady clock, so a change of the system time during a long fit does not distort
    // it.
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return c;
}

}  // namespace fit
