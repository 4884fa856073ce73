// The light tool's files: the mesh again as a binary PLY with each face's light, and a table of the faces.
#ifndef PEMLO_LIGHTTOOL_LIT_FILES_H
#define PEMLO_LIGHTTOOL_LIT_FILES_H

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/light/MeshLight.h"
#include "tools/light/PlyMesh.h"

namespace lighttool {

// The PLY, binary little endian: the input's comments, then `notes` as
// comments; the vertices' x y z; per triangle its corners, ids, time (where
// the input has one) and float light_direct, light_diffuse, light_total,
// light_absorbed and area.
void writeLitPly(std::ostream& out, const PlyMesh& mesh, const MeshLight& light,
                 const std::vector<std::string>& notes);

// The CSV, one row per triangle: face, source_face, plant, axis, element,
// kind, rank, time (where the input has one), area and the four light values,
// each number in its shortest exact form.
void writeLightCsv(std::ostream& out, const PlyMesh& mesh, const MeshLight& light);

}  // namespace lighttool

#endif
