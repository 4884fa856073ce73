// The insertion angle a host sets: one angle for every leaf of a rank (or of an age class), from the axis.
//
// A host does not give each leaf its own best angle: the plant file sets
// `leaf.insertion_angle` by rank, measured from the axis that carries the leaf.
// A main-stem leaf leaves its vertical axis at `a` degrees from it, so that its
// first element rises `90 - a` degrees above the horizontal, the angle the
// fit's drawing starts from.
#ifndef PEMLO_FIT_HOST_INSERTION_H
#define PEMLO_FIT_HOST_INSERTION_H

#include <map>
#include <vector>

#include "tools/fit/LeafError.h"

namespace fit {

// Degrees from the axis of a vertical stem to radians above the horizontal, and back.
double elevationFromAxisDegrees(double axisDegrees);
double axisDegreesFromElevation(double elevation);

// One leaf drawn by a law: its measured samples and its elements' bends.
struct DrawnLeaf {
    const PreparedLeaf* leaf = nullptr;
    std::vector<float> bends;
};

// The angle from the axis, in the plant file's range 0 to 180 degrees and
// rounded to its 0.01 degree, that makes the sum of the leaves' squared errors
// (%^2) smallest when every leaf is drawn from it. 90 (horizontal) without leaves.
double commonAxisDegrees(const std::vector<DrawnLeaf>& leaves, Drawing drawing);

// The angles of the groups that a host sets them by: whole ranks from 1, or
// the data's age classes. A group without training leaves takes the angle
// linear between its neighbours and held past the first and the last, as the
// plant file reads a list of ranks.
class HostAngles {
public:
    // `groupOf` gives each leaf's group, `drawn` each training leaf with its bends.
    static HostAngles fitted(const std::vector<int>& trainingGroups, const std::vector<DrawnLeaf>& drawn,
                             Drawing drawing);

    double axisDegrees(int group) const;
    const std::map<int, double>& byGroup() const { return degrees_; }

private:
    std::map<int, double> degrees_;
};

}  // namespace fit

#endif
