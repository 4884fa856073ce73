// Warnings that the grown leaves do not follow the parameter file's bend tables: ages past the knots, bends
// not realised.
#ifndef PEMLO_GROW_BEND_TABLE_WARNINGS_H
#define PEMLO_GROW_BEND_TABLE_WARNINGS_H

#include <string>
#include <vector>

#include "tools/grow/OutputFormats.h"
#include "tools/grow/Summary.h"

namespace grow {

// For a single plant grown with the plug-in: each time at which most grown
// leaves' ages lie outside the bend tables' knots, below the first or past the
// last by more than the knots span (they all take the end values: the file's
// ages are likely in another unit than the host's clock; leaves still
// elongating do not count), and each leaf
// whose realised bend differs from its bendAngle value by more than two of its
// elements' largest turn.
std::vector<std::string> bendTableWarnings(const RunContext& context, const std::vector<TimeSummary>& times);

}  // namespace grow

#endif
