// Fitting the law's coefficients and tables to many leaves at once: global search, then local polish.
#ifndef PEMLO_FIT_LAW_FIT_H
#define PEMLO_FIT_LAW_FIT_H

#include <functional>
#include <string>
#include <vector>

#include "plant/PlantDescription.h"
#include "tools/fit/LawModel.h"
#include "tools/fit/LeafError.h"

namespace fit {

// A fitted entry held within [low, high], or fixed where low == high. The
// entries by name: bendZoneCenter, bendZoneShare, bendAngle (degrees, at every
// knot) and bendZoneLength (fraction of the leaf, at every knot).
struct EntryRange {
    std::string entry;
    double low = 0.0;
    double high = 0.0;
};

// How the leaves' errors add up in the objective. NLopt has no robust loss of
// its own, so it is built in here.
enum class Loss {
    squared,  // the mean of the squared leaf errors
    softL1  // the mean of 2 c^2 (sqrt(1 + (e / c)^2) - 1): squared below the scale c, growing as 2 c e above
            // it
};

const char* lossName(Loss loss);

// One leaf's error e (%) under `loss` with scale `scale` (%).
double leafLoss(Loss loss, double e, double scale);

struct LawFitOptions {
    std::string baseParameters;  // text of the parameter file that gives the entries not fitted
    int elements = plant::PlantDescription().leafElements;  // the demo host's cut of a grown leaf
    std::vector<float> knots;                               // ages of the table breakpoints, increasing
    // Weight of the squared differences between neighbouring knots, angles in
    // radians and zone lengths in fractions, against the mean squared error in %.
    double smooth = 1.0;
    Drawing drawing = Drawing::host;
    int starts = 8;   // independent seeded searches
    int threads = 0;  // 0: one per core; those beyond the starts help with their leaves
    unsigned seed = 1;
    int globalEvaluations = 10000;  // per start, of the global stage
    int localEvaluations = 1000;    // per start, of each local polish
    // When above 0, the global stage looks for the basin on at most this many of
    // the leaves, spread evenly over their ages, and only the polish uses them all.
    // On the 571 shipped leaves 128 found basins as good as all of them on six
    // seeds, at a fifth of the global stage's cost; 64 and 96 now and then a worse one.
    int globalLeaves = 128;
    // When above 0 and below `starts`: every start gets its global stage and a
    // short polish, and only this many, the best, the whole polish.
    int polishedStarts = 4;
    // Bend angles from -180 degrees, leaves that curl up included, instead of from 0.
    bool bendUpward = false;
    // The bending zone spans at least this many of the `elements` at every knot,
    // so that no element takes the zone's whole bend alone.
    int minZoneElements = 3;
    // Bounds and fixed values asked for, replacing the defaults of their entries.
    std::vector<EntryRange> ranges;
    // Evaluate as the fit did before the fast kernel (fitLeafAsBefore): for the benchmark.
    bool asBefore = false;
    // Search a leaf's insertion angle as the search did before its bounded walk:
    // golden section for the leaves past 8 rigid pieces of the host's drawing
    // (fitInsertion's goldenAsBefore). For the benchmark's yardstick.
    bool insertionAsBefore = false;
    // Tables held from falling with age (bendAngle, bendZoneLength): each knot's
    // value at least the one before it.
    std::vector<std::string> monotone;
    Loss loss = Loss::squared;
    double lossScale = 5.0;  // c of the soft-l1 loss, % of the leaf length
    // No element of a leaf drawn at a knot age turns by more than this (degrees):
    // past it the objective climbs steeply, so that the file draws arcs, not folds.
    // The law between knots turns an element by a ratio of two straight lines in
    // the age, so the knots hold the largest turns. 0: no limit.
    double maxElementTurnDegrees = 30.0;
    // Told of each finished start, on the thread that ran it (or, for a start
    // screened out, the caller's): its number, the objective it reached.
    std::function<void(int, double)> onStart;
};

// Bounds of the fitted values that keep the file valid and the law sensible.
struct LawBounds {
    float angleLow = 0.0f, angleHigh = 180.0f;  // degrees: past half a turn the host's leaf only hangs
    float zoneLow = 0.0f,
          zoneHigh = 1.0f;  // zoneLow: minZoneElements elements, rounded up as the file writes it
    float centerLow = 0.0f, centerHigh = 1.0f;
    float shareLow = 0.0f, shareHigh = 1.0f;
};
// The defaults with the options' ranges in place. Throws std::invalid_argument
// for a range of an unknown entry, upside down, outside what the file allows,
// or a zone length below the zone's least number of elements.
LawBounds lawBounds(const LawFitOptions& options);

struct LawFitResult {
    LawValues law;
    double objective = 0.0;  // mean squared error (%²) plus the smoothness penalty
    double meanSquaredError = 0.0;
    std::vector<double> startObjectives;
    int startsReachingBest = 0;  // within 1 % of the best objective
    int evaluations = 0;         // of the objective, on the global stage's leaves or on all
    // Leaves those evaluations drew and fitted an insertion angle to, summed:
    // divided by the leaves, the evaluations over all of them they cost.
    long long leafEvaluations = 0;
    std::vector<std::string> onBounds;  // "bendAngle at age 3" and the like
};

// Mean over the leaves of their squared error in %, each at its best insertion angle.
double meanSquaredError(LawModel& model, const std::vector<PreparedLeaf>& leaves, int elements,
                        Drawing drawing);

// The same mean of each leaf's loss.
double meanLoss(LawModel& model, const std::vector<PreparedLeaf>& leaves, const LawFitOptions& options);

// The smoothness penalty of `law` with weight `smooth`.
double smoothnessPenalty(const LawValues& law, double smooth);

// The fold limit is held at the knots and at this many ages evenly between neighbours.
constexpr int foldAgesBetweenKnots = 7;
// and this far inside it (degrees).
constexpr double foldMarginDegrees = 0.01;

// The knots and the ages between them at which the fold limit is held, increasing.
std::vector<float> foldAges(const std::vector<float>& knots);

// The largest turn of one element (degrees) of a leaf of `elements` elements
// under the law `model` holds, over foldAges(knots); the age where it lies in `where`.
double largestTurnDegrees(LawModel& model, const std::vector<float>& knots, int elements, float* where);

// The penalty on elements turned past `maxDegrees` at any age of foldAges(law.knots).
double foldPenalty(LawModel& model, const LawValues& law, int elements, double maxDegrees);

// The bending zone's end (0.5 * bendZoneLength + bendZoneCenter, of the axis
// length) is held this far inside the tip at every knot, so that the file's
// single-precision values keep it at or below 1 as pemlo-check computes it.
constexpr double zoneEndMargin = 1e-5;

// The zone end held at every knot: 1 - zoneEndMargin, or, when the bounds put
// even the least centre and zone length past that, the least they allow; past
// the tip at the least (bounds the modeller asked for), none (HUGE_VAL).
double zoneEndLimit(const LawBounds& bounds);

// The penalty on a zone end past `limit` at any knot of `law`.
double zoneEndPenalty(const LawValues& law, double limit);

// The search's objective for `law`, whose leaves' errors come from `model` as it
// stands (the model of a written file, or one set to `law`).
double objectiveOf(LawModel& model, const LawValues& law, const std::vector<PreparedLeaf>& leaves,
                   const LawFitOptions& options);

// Fits bendZoneCenter, bendZoneShare and both tables at the knots to `leaves`.
LawFitResult fitLaw(const std::vector<PreparedLeaf>& leaves, const LawFitOptions& options);

// The same on one model, the starts one after another and each polished, for
// callers that run many small fits on their own threads.
LawFitResult fitLawOn(LawModel& model, const std::vector<PreparedLeaf>& leaves, const LawFitOptions& options);

// The values that sit on a bound, named for a report; fixed ones are not counted.
std::vector<std::string> valuesOnBounds(const LawValues& law, const LawBounds& bounds);

}  // namespace fit

#endif
