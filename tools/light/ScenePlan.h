// The scenes a mesh is lit as: each time's faces on the plot its `light-plot` comment gives, or the whole
// mesh on the plot the command line gives.
#ifndef PEMLO_LIGHTTOOL_SCENE_PLAN_H
#define PEMLO_LIGHTTOOL_SCENE_PLAN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "light/Scene.h"
#include "tools/light/PlyMesh.h"

namespace lighttool {

// A mesh that cannot be lit as asked. `usage`: the command line asks what
// the file cannot give (no plot for a periodic scene, a ground above the
// mesh); otherwise the file or its scene is at fault.
class SceneError : public std::runtime_error {
public:
    SceneError(const std::string& message, bool usage_) : std::runtime_error(message), usage(usage_) {}
    bool usage;
};

// A header line `comment light-plot <time> <x0> <y0> <x1> <y1> <ground>`: the
// plot the faces of one time stand on, in the file's own coordinates.
struct LightPlotComment {
    double time;
    light::Plot plot;
    int line;  // in the header, from 1
};

// Every light-plot comment of `comments`, in order; one whose first word
// after light-plot is no number says what the others mean and is passed
// over. Throws PlyError for one that does not hold six numbers, or a time
// given twice.
std::vector<LightPlotComment> lightPlotComments(const std::vector<PlyComment>& comments);

// The plot as the command line gives it.
struct PlotChoice {
    std::optional<std::array<double, 4>> plot;  // --plot X0 Y0 X1 Y1
    std::optional<double> ground;               // --ground Z; 0 where not given
    bool lone = false;                          // --lone: lit alone on open ground, not as a field
};

// Faces lit together, with their own copy of the vertices they use.
struct Scene {
    std::optional<double> time;  // the faces' time, where each time is a scene
    light::Plot plot;
    std::string plotOrigin;               // where the plot comes from, for the summary
    std::vector<std::size_t> faces;       // the mesh's triangles, in order
    std::vector<std::uint32_t> vertices;  // the mesh's vertex of each of the scene's
    std::vector<float> positions;
    std::vector<std::uint32_t> triangles;
    std::vector<light::FaceIds> ids;
    std::vector<double> areas;

    light::Mesh view() const;
};

struct ScenePlan {
    std::vector<Scene> scenes;
    // Triangles of no area (their corners on one line): no light falls on them,
    // and the tracer is not given them.
    std::size_t withoutArea = 0;
    std::vector<std::string> warnings;
};

// With light-plot comments and faces that carry a time, and no --plot: a
// scene per time, on its comment's plot (a mesh without times takes the
// only comment). Otherwise one scene of every face on --plot and --ground,
// or, --lone without --plot, on the mesh's x-y bounds. `areas` per
// triangle. Throws SceneError.
ScenePlan planScenes(const PlyMesh& mesh, const std::vector<double>& areas, const PlotChoice& choice);

// `message` of the light library about `scene` with its face and vertex
// numbers ("face 12", "vertex 7") turned into the mesh's, and the file's face
// a triangle was cut from where the two differ.
std::string inMeshNumbers(const std::string& message, const Scene& scene, const PlyMesh& mesh);

}  // namespace lighttool

#endif
