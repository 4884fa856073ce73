// Triangle meshes of a grown plant: leaves as ribbons, stems and tillers as tubes.
#ifndef PEMLO_GROW_MESH_H
#define PEMLO_GROW_MESH_H

#include <cstdint>
#include <vector>

#include "tools/grow/PlantPlan.h"
#include "tools/grow/Snapshot.h"

namespace grow {

constexpr int axisKindCount = 3;
int kindIndex(AxisKind kind);
AxisKind kindAt(int index);

// Vertices with unit normals, and triangles as index triples.
struct Mesh {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<float> normals;    // x, y, z per vertex, unit length
    std::vector<std::uint32_t> triangles;

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t triangleCount() const { return triangles.size() / 3; }
};

// Sides of the tube drawn round a stem or tiller.
constexpr int tubeSides = 6;

// An axis of n elements has n + 1 cross-sections: its elements' bases and its
// tip. A ribbon has two vertices at each base and one at the tip, two triangles
// per element but one for the last; a tube has `tubeSides` vertices at each
// cross-section and two triangles per side and element.
std::size_t meshVertices(AxisKind kind, int elements);
std::size_t meshTriangles(AxisKind kind, int elements);

// One mesh per kind of axis. A leaf ribbon lies along each element's main and
// normal directions, as wide as its diameter and narrowing to a point at the
// tip, its face the element's third direction.
std::vector<Mesh> buildMeshes(const Snapshot& snapshot);

}  // namespace grow

#endif
