// Calibrating a parameter file from measured midribs: the whole fit in one call.
//
// This is the fitting core that programs bind to (the command-line tool, a
// Python module): plain options in, plain results out, no files touched.
//
//   fit::CalibrationOptions options;
//   options.law.baseParameters = text of a parameter file;   // entries not fitted
//   options.testFraction = 0.5;                              // hold out half the plants
//   fit::Calibration c = fit::calibrate(fit::readMidribs(source), options);
//   c.parameters   // the fitted file's text, loadable by the plug-in unchanged
//   c.leaves       // per leaf: training or test, insertion angle, errors
//
// It throws fit::DataError for data that cannot be fitted (ages all equal with
// no knots given, nothing left to train on) and std::invalid_argument for bad
// options or a base file that does not read.
#ifndef PEMLO_FIT_CALIBRATION_H
#define PEMLO_FIT_CALIBRATION_H

#include <map>
#include <string>
#include <vector>

#include "tools/fit/LawFit.h"
#include "tools/fit/MidribData.h"

namespace fit {

// The data's ages put on the host's clock: host age = scale x data age + offset.
// The file's knots, and every age the law is evaluated at, are host ages; the
// age classes of the report stay whole units of the data's age.
struct AgeMapping {
    double scale = 1.0;
    double offset = 0.0;
    bool given = false;  // false: the host's ages are taken to be the data's

    float hostAge(float dataAge) const
    {
        return static_cast<float>(scale * static_cast<double>(dataAge) + offset);
    }
};

// A file that the choice on validation weighs: a straight leaf, or the law
// fitted at some knots with some loss.
struct Candidate {
    int knotCount = 0;        // 0: the straight leaf, a file whose bendAngle is 0 at every age
    bool givenKnots = false;  // the knots of the options' law, not knotCount ages from the data
    Loss loss = Loss::squared;

    bool straight() const { return knotCount == 0 && !givenKnots; }
    std::string name() const;  // "straight leaf", "5 knots, soft-l1 loss"
};

// A candidate's errors on the validation leaves, each drawn at the insertion
// angles of its group fitted on the other folds.
struct CandidateScore {
    Candidate candidate;
    bool fitted = false;  // false: it could not be fitted on some fold (ages too close for its knots)
    double median = 0.0, mean = 0.0, p90 = 0.0;
    double score = 0.0;  // (median + mean + p90) / 3, the figure the choice goes by
    // A bent candidate is eligible only when it is at least as good as the
    // straight leaf at the median, the mean and the p90 on validation.
    bool eligible = false;
};

// The candidate written among `scores`: the eligible one of the smallest score
// (ties: the straight leaf, then the earlier), else the straight leaf; without
// a fitted straight leaf, the fitted one of the smallest score; null when none
// was fitted. Sets each score's `eligible`.
const CandidateScore* chooseCandidate(std::vector<CandidateScore>& scores);

// One repeat of the split, the choice and the test, for the held-out figures' spread.
struct RepeatFigures {
    unsigned seed = 0;
    std::string chosen;
    double fileMedian = 0.0, fileMean = 0.0, fileP90 = 0.0;  // at the host's angles
    double straightMedian = 0.0, straightMean = 0.0, straightP90 = 0.0;
};

struct CalibrationOptions {
    LawFitOptions
        law;  // knots (host ages) left empty: knotCount ages spread evenly over the training leaves'
    AgeMapping ages;
    int knotCount = 5;
    double testFraction = 0.0;  // share of the plants held out, 0 to below 1
    bool perLeaf = false;       // also fit the law to each leaf alone
    int perLeafStarts = 12;
    // Refits on the training plants drawn with replacement, each seeded from
    // the seed and its number, for the 5-95 % intervals; 0: none.
    int bootstrap = 0;
    // The choice on validation: the training plants in this many folds, each
    // candidate fitted on all folds but one and scored on that one; the best
    // candidate is fitted on every training plant and written. 0: no choice,
    // the law's knots (or knotCount) and loss are fitted.
    int validationFolds = 3;
    std::vector<int> candidateKnotCounts = {2, 3, 5, 8};  // with law.knots given: those knots alone
    std::vector<Loss> candidateLosses = {Loss::squared, Loss::softL1};
    // Splits, choices and tests in all, the first on the seed, the others on the
    // seeds after it, for the spread of the held-out figures.
    int repeats = 1;
    // Each bent law fitted a second time, every leaf drawn from the angle the
    // host sets for its group (fitted to the first law); false: only the first
    // search, each leaf at its own best angle.
    bool searchAtHostAngles = true;
    MidribColumns columns;  // the columns the leaves were read from, for the report
    std::string group;      // the group's value when one file is fitted per group, for the report
    int groups = 0;         // how many groups there are
};

struct LeafOutcome {
    std::string id;
    std::string plant;
    float age = 0.0f;      // the data's
    float hostAge = 0.0f;  // on the host's clock, as the law sees it
    std::string rank;      // the rank column's value, when there is one
    bool test = false;
    int hostGroup = 0;            // the rank, or the data's age class, that the host sets its angle by
    LeafFit atHostAngle;          // the written file at its group's insertion angle
    LeafFit straightAtHostAngle;  // a straight leaf at its own group's angle
    Polyline hostMidrib;          // the written file's leaf as the host draws it at the group's angle
    LeafFit fitted;               // the fitted file, at the leaf's best insertion angle over the whole turn
    LeafFit straight;             // a straight leaf at its best angle
    LeafFit classMedian;          // the median training midrib of its age class, turned its best way
    LeafFit perLeaf;              // the law fitted to this leaf alone (when asked)
    Polyline
        fittedMidrib;  // the fitted file's leaf as the host draws it, at its insertion angle, base at (0, 0)
};

// The fitted file's leaf at one knot, drawn by the host: its largest element turn.
struct KnotShape {
    float age = 0.0f;  // host age
    double largestTurnDegrees = 0.0;
    Polyline midrib;  // a leaf of length 1, horizontal at its base
};

// A fitted value's (or the held-out error's) 5-95 % interval over the bootstrap's refits.
struct ValueInterval {
    std::string name;      // "bendZoneCenter", "bendAngle at age 20", "held-out median error"
    double value = 0.0;    // of the fit on all training plants
    double low = 0.0;      // 5 %
    double high = 0.0;     // 95 %
    bool loose = false;    // wider than half the value's bound range: the data leave it loose
    bool outside = false;  // the fit's own value lies outside its interval
};

struct Calibration {
    LawFitResult fit;                        // as found by the search (none for a straight leaf)
    Candidate chosen;                        // the candidate written
    std::vector<CandidateScore> candidates;  // with options.validationFolds > 0
    int validationFolds = 0;                 // used: at most the training plants
    // The host's insertion angles, degrees from the axis, by group: of the
    // written file and of a straight leaf, each fitted on the training leaves.
    bool anglesByRank = false;  // true: the groups are the rank column's whole ranks
    std::map<int, double> hostAxisDegrees;
    std::map<int, double> straightAxisDegrees;
    std::vector<RepeatFigures> repeats;  // the first is this fit's own
    double fileObjective = 0.0;          // the objective of the written file, read back
    bool holdOutAsked = false;           // a test fraction above 0 was given
    // The largest turn of one element of the written file's leaf (degrees), at
    // the knots and between them, and the age where it lies.
    double largestTurnDegrees = 0.0;
    float largestTurnAge = 0.0f;
    LawValues law;           // as written into the file
    std::string parameters;  // the fitted file's text
    std::vector<LeafOutcome> leaves;
    std::vector<KnotShape> knotShapes;
    std::vector<ValueInterval> intervals;  // with options.bootstrap > 0
    std::vector<std::string> warnings;     // what a modeller should not miss, each one line
    int trainingPlants = 0;
    int testPlants = 0;
    double seconds = 0.0;
};

// Ages of `count` knots spread evenly from the youngest to the oldest leaf,
// rounded to 0.01. Throws DataError when the ages are all equal and count > 1.
std::vector<float> knotsFromAges(const std::vector<MeasuredLeaf>& leaves, int count);

// Which leaves are held out: whole plants, `fraction` of them, chosen by `seed`.
std::vector<bool> heldOutLeaves(const std::vector<MeasuredLeaf>& leaves, double fraction, unsigned seed);

// The age class of a leaf: whole units of the data's age, rounded down.
int ageClass(float age);

// The leaf lengths the fit takes, in the data's unit.
constexpr double smallestLeafLength = 1e-20;
constexpr double largestLeafLength = 1e20;

// An element turned by more than this, in degrees, shows as a fold in the drawn leaf.
constexpr double foldDegrees = 30.0;

// True when every leaf has a whole rank from 1: the host's angles are then set
// by rank, as the plant file does; else by the data's age class.
bool wholeRanks(const std::vector<MeasuredLeaf>& leaves);

// Throws std::invalid_argument for options that cannot be used, saying why.
void checkCalibrationOptions(const CalibrationOptions& options);

Calibration calibrate(const std::vector<MeasuredLeaf>& leaves, const CalibrationOptions& options);

}  // namespace fit

#endif
