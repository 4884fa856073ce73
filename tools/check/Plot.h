// The checker's plot: the five tables against age, the laws along the axis, the midrib and the shrink factor.
#ifndef PEMLO_CHECK_PLOT_H
#define PEMLO_CHECK_PLOT_H

#include <string>
#include <vector>

struct CheckedFile;
class PemloPlugin;

// A few axis ages across the abscissae of the three leaf tables: the first, the
// last and two between; 0 when the tables are empty.
std::vector<float> defaultPlotAges(const PemloPlugin& plugin);

// A typical leaf's lean from the upright at its base, in degrees.
constexpr double defaultInsertionDegrees = 40.0;

// The whole plot as one SVG document. The laws are evaluated with the plug-in's
// own operations, on an axis of length 1 cut into many elements; the midrib is
// grown through the plug-in's position handler from a base leaning
// `insertionDegrees` from the upright. Time and size grow linearly with the tables.
std::string plotSvg(const CheckedFile& file, const std::vector<float>& ages,
                    double insertionDegrees = defaultInsertionDegrees);

#endif
