// The data files of a run: the element table (CSV), the geometry (OBJ with its materials, glTF 2.0).
#ifndef PEMLO_GROW_WRITERS_H
#define PEMLO_GROW_WRITERS_H

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/grow/Snapshot.h"

namespace grow {

// The time as a short label: 35, 12.5.
std::string timeLabel(double time);

// One row per element and time, angles in degrees, with a header row.
void writeElementTable(std::ostream& out, const std::vector<Snapshot>& snapshots);

// One group per time ("g time_35"), one material per kind of axis from `materialFile`.
void writeObj(std::ostream& out, const std::vector<Snapshot>& snapshots, const std::string& materialFile);
void writeObjMaterials(std::ostream& out);

// One node per time, side by side along x, each with its meshes and, in its
// extras, every element's axis, category, index, age and angles. Z-up scenes
// stand upright in glTF's Y-up world through a root node.
void writeGltf(std::ostream& out, const std::vector<Snapshot>& snapshots, const std::string& parameterFile);

// Colours of the three kinds of axis, shared by the picture and the 3D files.
struct KindColour {
    const char* name;  // material name
    float rgb[3];
};
const KindColour& kindColour(AxisKind kind);

}  // namespace grow

#endif
