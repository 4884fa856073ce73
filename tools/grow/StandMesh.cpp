// Collecting a time's stand as triangles for the tracer, and lighting it.
#include "tools/grow/StandMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "light/Sky.h"

namespace grow {

// Gathers one time's triangles into flat arrays and traces light over them. StandMeshSink starts
// an empty mesh at beginTime, its mesher sends pieces that are appended, and endTime passes the
// finished mesh to the callback. lightStand then views the arrays without copying them. The
// per-face arrays must grow together, as light is matched to organs by face index.
double StandMesh::lowestZ() const
{
    double lowest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 2; i < positions.size(); i += 3) lowest = std::min<double>(lowest, positions[i]);
    return positions.empty() ? 0.0 : lowest;
}

light::Mesh StandMesh::view() const
{
    // Borrows the arrays' storage; adding a vertex or face afterwards may move it and leave these
    // pointers dangling.
    light::Mesh m;
    m.positions = positions.data();
    m.vertexCount = positions.size() / 3;
    m.triangles = triangles.data();
    m.faceCount = triangles.size() / 3;
    return m;
}

void StandMeshSink::beginTime(double time, int timeIndex)
{
    current = StandMesh();
    current.time = time;
    current.timeIndex = timeIndex;
}

void StandMeshSink::endTime(double)
{
    if (timeDone) timeDone(current);
}

void StandMeshSink::piece(const ElementRow& e, const MeshVertex* vertices, int vertexCount,
                          const std::uint32_t* triangles, int triangleCount, const TriangleShape* shapes)
{
    const std::size_t first = current.positions.size() / 3;
    // Checked before anything is appended, so that the narrowing to 32 bits below loses nothing.
    if (first + static_cast<std::size_t>(vertexCount) > std::numeric_limits<std::uint32_t>::max()) {
        throw light::LightError("the stand at one time has more vertices than 32-bit indices can count");
    }
    // Set at element 0 only: the axis's later pieces index from the same first vertex.
    if (e.element == 0) axisFirst = static_cast<std::uint32_t>(first);
    for (int i = 0; i < vertexCount; ++i) {
        current.positions.insert(current.positions.end(), vertices[i].position, vertices[i].position + 3);
    }
    const light::FaceIds id{e.plant, e.axis, e.element, kindCode(e.kind), e.rank};
    for (int t = 0; t < triangleCount; ++t) {
        for (int c = 0; c < 3; ++c) current.triangles.push_back(axisFirst + triangles[3 * t + c]);
        current.ids.push_back(id);
        current.areas.push_back(shapes[t].area);
    }
    // Recorded per element, as lightTime uses these counts to split the face arrays again.
    current.elementFaces.push_back(triangleCount);
}

light::Plot standPlot(int plants, double spacing, double ground)
{
    // Five plants give ceil(2.24) = 3 columns and (5 + 2) / 3 = 2 rows, one cell staying empty. A
    // count below 1 is laid out as one plant.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(plants, 1)))));
    const int rows = (std::max(plants, 1) + columns - 1) / columns;
    return light::gridPlot(columns, rows, spacing, ground);
}

StandLight lightStand(const StandMesh& mesh, const light::TraceOptions& options,
                      const light::Illumination& illumination)
{
    StandLight out;
    out.gapZenithAngles = light::gapZenithAngles();
    // Returns before a tracer is built; with no faces, the gap fraction is 1 at every angle.
    if (mesh.faceCount() == 0) {
        // Nothing grown yet: all the light reaches the ground.
        out.result.canopy.ground = 1.0;
        out.result.canopy.groundTotal = 1.0;
        out.gapFractions.assign(out.gapZenithAngles.size(), 1.0);
        return out;
    }
    const light::Tracer tracer(mesh.view(), options);
    out.result = tracer.trace(illumination);
    out.organs = light::organLight(mesh.ids, mesh.areas, out.result.faces, options.plot.area());
    out.gapFractions = tracer.gapFractions(out.gapZenithAngles);
    out.rayDensity = tracer.rayDensity();
    return out;
}

}  // namespace grow
