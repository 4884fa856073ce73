// A mesh's light: its scenes traced under the sun and sky the command line sets, and each triangle's share.
#ifndef PEMLO_LIGHTTOOL_MESH_LIGHT_H
#define PEMLO_LIGHTTOOL_MESH_LIGHT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "light/Sky.h"
#include "light/Tracer.h"
#include "tools/light/PlyMesh.h"
#include "tools/light/ScenePlan.h"

namespace lighttool {

// Where the sun was worked out from, when it was.
struct SunPlace {
    double latitude;
    double day;
    double hour;
};

// What lights the mesh and how it is traced.
struct LightSettings {
    light::Radiance radiance = light::Radiance::standardOvercast;
    int skyDirections = light::defaultSkyDirections;
    std::optional<light::SunAngles> sun;  // none: the sky alone
    std::optional<SunPlace> place;
    double directShare = 0.5;  // the sun's share; only with a sun
    double rayDensity = 0.0;   // 0: light::defaultRayDensity of each scene
    int scatteringOrders = 0;
    std::uint64_t seed = 1;
    int threads = 0;  // 0: every core

    // The sky's directions and the sun; without a sun the sky takes all the light.
    light::Illumination illumination() const;
    // One line: the sun, the sky, the scattering.
    std::string description() const;
};

// "overcast", "uniform"
const char* radianceName(light::Radiance radiance);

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
MeshLight lightMesh(const PlyMesh& mesh, const PlotChoice& choice, const LightSettings& settings);

}  // namespace lighttool

#endif
