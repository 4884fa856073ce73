// The light tool's summary on standard output: the mesh, the light, each scene's balance and plants.
#ifndef PEMLO_LIGHTTOOL_SUMMARY_H
#define PEMLO_LIGHTTOOL_SUMMARY_H

#include <iosfwd>
#include <string>

#include "tools/light/MeshLight.h"
#include "tools/light/PlyMesh.h"

namespace lighttool {

// `name` is the mesh as the user named it.
void writeSummary(std::ostream& out, const std::string& name, const PlyMesh& mesh,
                  const light::LightSettings& settings, const MeshLight& light);

}  // namespace lighttool

#endif
