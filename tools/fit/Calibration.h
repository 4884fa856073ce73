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
    LeafFit fitted;       // the fitted file, at the leaf's best insertion angle
    LeafFit straight;     // a straight leaf at its best angle
    LeafFit classMedian;  // the median training midrib of its age class, turned its best way
    LeafFit perLeaf;      // the law fitted to this leaf alone (when asked)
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
    std::string name;    // "bendZoneCenter", "bendAngle at age 20", "held-out median error"
    double value = 0.0;  // of the fit on all training plants
    double low = 0.0;    // 5 %
    double high = 0.0;   // 95 %
    bool loose = false;  // wider than half the value's bound range: the data leave it loose
};

struct Calibration {
    LawFitResult fit;        // as found by the search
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

// An element turned by more than this, in degrees, shows as a fold in the drawn leaf.
constexpr double foldDegrees = 30.0;

// Throws std::invalid_argument for options that cannot be used, saying why.
void checkCalibrationOptions(const CalibrationOptions& options);

Calibration calibrate(const std::vector<MeasuredLeaf>& leaves, const CalibrationOptions& options);

}  // namespace fit

#endif
