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

struct CalibrationOptions {
    LawFitOptions law;          // knots left empty: knotCount ages spread evenly over the training leaves'
    int knotCount = 5;
    double testFraction = 0.0;  // share of the plants held out, 0 to below 1
    bool perLeaf = false;       // also fit the law to each leaf alone
    int perLeafStarts = 12;
};

struct LeafOutcome {
    std::string id;
    std::string plant;
    float age = 0.0f;
    bool test = false;
    LeafFit fitted;       // the fitted file, at the leaf's best insertion angle
    LeafFit straight;     // a straight leaf at its best angle
    LeafFit classMedian;  // the median training midrib of its age class, turned its best way
    LeafFit perLeaf;      // the law fitted to this leaf alone (when asked)
};

struct Calibration {
    LawFitResult fit;        // as found by the search
    LawValues law;           // as written into the file
    std::string parameters;  // the fitted file's text
    std::vector<LeafOutcome> leaves;
    int trainingPlants = 0;
    int testPlants = 0;
    double seconds = 0.0;
};

// Ages of `count` knots spread evenly from the youngest to the oldest leaf,
// rounded to 0.01. Throws DataError when the ages are all equal and count > 1.
std::vector<float> knotsFromAges(const std::vector<MeasuredLeaf>& leaves, int count);

// Which leaves are held out: whole plants, `fraction` of them, chosen by `seed`.
std::vector<bool> heldOutLeaves(const std::vector<MeasuredLeaf>& leaves, double fraction, unsigned seed);

// The age class of a leaf: whole phyllochrons, rounded down.
int ageClass(float age);

Calibration calibrate(const std::vector<MeasuredLeaf>& leaves, const CalibrationOptions& options);

}  // namespace fit

#endif
