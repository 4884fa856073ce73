// A mesh's light: its scenes traced under the sun and sky the command line sets, and each triangle's share.
#ifndef PEMLO_LIGHTTOOL_MESH_LIGHT_H
#define PEMLO_LIGHTTOOL_MESH_LIGHT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "light/LightSettings.h"
#include "light/Sky.h"
#include "light/Tracer.h"
#include "tools/light/PlyMesh.h"
#include "tools/light/ScenePlan.h"

namespace lighttool {

// One line: the sun, the sky, the scattering.
std::string lightDescription(const light::LightSettings& settings);

struct SceneLight {
    light::CanopyLight canopy;  // fractions of the light entering the scene's plot
    light::OrganTables organs;
    double rayDensity = 0.0;  // as traced
};

struct MeshLight {
    bool periodic = true;
    std::vector<double> areas;  // per triangle, one-sided
    light::FaceLight faces;     // per triangle; 0 for a triangle of no area
    ScenePlan plan;
    std::vector<SceneLight> scenes;  // one per plan.scenes
};

// Every scene of `mesh` (planScenes) traced, periodic unless `choice.lone`.
// Throws SceneError: the planner's, and the light library's refusals of a
// scene with the mesh's face and vertex numbers.
MeshLight lightMesh(const PlyMesh& mesh, const PlotChoice& choice, const light::LightSettings& settings);

}  // namespace lighttool

#endif
