// Warnings about the leaf a file draws: tables on different clocks, a bending zone too short, an element
// folded.
#ifndef PEMLO_CHECK_LEAF_SHAPE_FINDINGS_H
#define PEMLO_CHECK_LEAF_SHAPE_FINDINGS_H

#include <vector>

#include "tools/check/Findings.h"

namespace check {

struct CheckedFile;

// Elements a leaf is cut into when nothing else is said: the demo host's cut.
constexpr int defaultLeafElements = 30;
// A zone shorter than this many elements gives each of them a large share of the bend.
constexpr int leastZoneElements = 3;
// An element turned by more than this many degrees shows as a fold, not an arc.
constexpr double foldElementDegrees = 30.0;

// For a file the plug-in read: the bend tables' ages and the torsion table's a
// factor of 5 or more apart (as 0 to 12 against 0 to 60), a bendZoneLength
// knot below `leastZoneElements` of a leaf cut into `elements`, and a knot age
// at which such a leaf, drawn by the host's law, turns one element by more than
// `foldElementDegrees`.
std::vector<Finding> leafShapeFindings(const CheckedFile& file, int elements = defaultLeafElements);

}  // namespace check

#endif
