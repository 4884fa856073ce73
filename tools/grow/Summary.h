// The run's account on standard output: axes and elements per kind, each leaf's bend and twist against the tables.
#ifndef PEMLO_GROW_SUMMARY_H
#define PEMLO_GROW_SUMMARY_H

#include <iosfwd>
#include <vector>

#include "tools/grow/Snapshot.h"

class PemloPlugin;
struct couple;

namespace grow {

// A leaf's whole bend and twist, radians: from the frame the host gave its
// first element to the frame its last element took. The leaf bends in one
// vertical plane, so this is the bend of its tip's direction, and the twist
// left about it; the twist is counted in whole turns as its elements' twists add up.
struct LeafTurn {
    double bending = 0.0;
    double torsion = 0.0;
    double elementTorsion = 0.0;  // the sum of the elements' twists
};
LeafTurn leafTurn(const Snapshot& snapshot, const AxisRecord& leaf);

// This tool's reading of one of the plug-in's tables: linear between
// breakpoints, end values held. Throws std::out_of_range for an empty table.
double tableAt(const std::vector<couple>& points, double age);

// `plugin` may be null (a run without the plug-in): then no table is shown.
// Leaves are listed one by one for a single plant; a stand gets totals only.
void writeSummary(std::ostream& out, const std::vector<Snapshot>& snapshots, const std::vector<AxisPlan>& plan,
                  PemloPlugin* plugin);

}  // namespace grow

#endif
