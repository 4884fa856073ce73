// The stand at one time as the light library takes it: its triangles, each face's organ and area, the plot
// it stands on, and the light traced over it.
#ifndef PEMLO_GROW_STAND_MESH_H
#define PEMLO_GROW_STAND_MESH_H

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "light/Scene.h"
#include "light/Tracer.h"
#include "tools/grow/ElementSink.h"
#include "tools/grow/Mesh.h"

namespace grow {

// One time's triangles at the stand's own positions (not shifted along x by
// the time), in the order the PLY writer writes them: axes in the run's
// order, each element's faces in turn, vertices shared along an axis
// (VertexSharing::perAxis).
struct StandMesh {
    double time = 0.0;
    int timeIndex = 0;
    std::vector<float> positions;          // x y z per vertex
    std::vector<std::uint32_t> triangles;  // 3 vertex indices per face
    std::vector<light::FaceIds> ids;       // per face
    std::vector<double> areas;             // per face, one-sided, as the PLY's `area`
    std::vector<int> elementFaces;         // per element in the run's order: its number of faces

    std::size_t faceCount() const { return ids.size(); }
    double lowestZ() const;  // of every vertex; 0 for no vertex
    // A view of the arrays above: valid while this mesh lives unchanged.
    light::Mesh view() const;
};

// Collects the mesh of each time the run sends: cleared at every beginTime,
// complete at endTime, when `timeDone` (if given) receives it.
class StandMeshSink : public ElementSink, private MeshPieces {
public:
    using TimeDone = std::function<void(const StandMesh&)>;
    explicit StandMeshSink(TimeDone timeDone_ = {}) : timeDone(std::move(timeDone_)) {}

    void beginTime(double time, int timeIndex) override;
    void axis(const AxisRow&) override { mesher.axis(); }
    void element(const ElementRow& e) override { mesher.element(e); }
    void endAxis(const AxisRow& a) override { mesher.endAxis(a, *this); }
    void endTime(double time) override;

    // The time being collected, or the last one ended.
    const StandMesh& mesh() const { return current; }

private:
    void piece(const ElementRow& element, const MeshVertex* vertices, int vertexCount,
               const std::uint32_t* triangles, int triangleCount, const TriangleShape* shapes) override;

    TimeDone timeDone;
    AxisMesher mesher{VertexSharing::perAxis};
    StandMesh current;
    std::uint32_t axisFirst = 0;  // the current axis's first vertex
};

// The ground a stand of `plants` stands on, as grid sites place them `spacing`
// apart (gridSites in GrowthPass.h): ceil(sqrt(plants)) columns by as many rows
// as they fill, one cell a plant, each cell centred on its site.
light::Plot standPlot(int plants, double spacing, double ground = 0.0);

// What the light does to one time's stand.
struct StandLight {
    light::LightResult result;            // per face, and the plot's balance
    light::OrganTables organs;            // by plant, leaf rank and leaf
    std::vector<double> gapZenithAngles;  // degrees: light::gapZenithAngles()
    std::vector<double> gapFractions;     // at each of those
    double rayDensity = 0.0;              // as traced
};

// Traces `illumination` over `mesh` on `options.plot` and adds it up by organ.
// A mesh of no faces (nothing grown yet) lets all the light reach the ground.
// Throws light::LightError for a scene or an option the tracer refuses.
StandLight lightStand(const StandMesh& mesh, const light::TraceOptions& options,
                      const light::Illumination& illumination);

}  // namespace grow

#endif
