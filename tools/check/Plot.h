// The checker's plot: the five tables against age, the laws along the axis, the midrib and the shrink factor.
#ifndef PEMLO_CHECK_PLOT_H
#define PEMLO_CHECK_PLOT_H

#include <string>
#include <utility>
#include <vector>

#include "model/FileAngles.h"
#include "model/Parameters.h"

namespace check {

struct CheckedFile;

// A few axis ages across the abscissae of the three leaf tables: the first, the
// last and two between; 0 when the tables are empty.
std::vector<float> defaultPlotAges(const model::Parameters& parameters);

// The table's look-up at each of `ascendingAges` (sorted, no NaN), equal to
// getValue at each, in one pass over the table (model::firstAtOrAbove).
std::vector<double> lookUpAscending(const Pemloparameter& table, const std::vector<double>& ascendingAges);

// The midrib of a leaf of length 1 at axis age `age`, base to tip, as (across,
// height) in its plane, drawn as the host grows it (model/HostMidrib.h): the base
// leans `insertion` radians from the upright toward +across, and each element
// turns from the direction the one below it left.
std::vector<std::pair<double, double>> midribPoints(const model::Parameters& parameters, float age,
                                                    double insertion);

// A typical leaf's lean from the upright at its base, in degrees.
constexpr double defaultInsertionDegrees = 40.0;

// The whole plot as one SVG document. The laws are evaluated with the plug-in's
// own laws (the model), on an axis of length 1 cut into many elements; the midrib
// is drawn as the host grows it from a base leaning
// `insertionDegrees` from the upright. Time and size grow linearly with the tables.
std::string plotSvg(const CheckedFile& file, const std::vector<float>& ages,
                    double insertionDegrees = defaultInsertionDegrees);

}  // namespace check

#endif
