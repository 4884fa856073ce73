// Triangle meshes of a grown plant, built axis by axis as the pass streams: leaves as ribbons, stems and
// tillers as tubes.
#ifndef PEMLO_GROW_MESH_H
#define PEMLO_GROW_MESH_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/grow/ElementSink.h"
#include "tools/grow/PlantPlan.h"

namespace grow {

constexpr int axisKindCount = 3;
int kindIndex(AxisKind kind);
AxisKind kindAt(int index);

struct MeshVertex {
    float position[3];
    float normal[3];  // unit length
};

// Sides of the tube drawn round a stem or tiller.
constexpr int tubeSides = 6;

// An axis of n elements has n + 1 cross-sections: its elements' bases and its
// tip. Each element owns the vertices of its own piece, so that every vertex
// and every triangle belongs to exactly one element: a leaf element is a quad
// from its base edge to the next (4 vertices, 2 triangles), the last one a
// triangle to the tip (3 vertices, 1 triangle); a stem element is a tube
// section between two rings (2 x tubeSides vertices, 2 x tubeSides triangles).
std::size_t meshTriangles(AxisKind kind, int elements);

// Where each element's vertices are not needed apart (the OBJ and PLY files
// name the element per face), an axis shares the vertices of each
// cross-section: 2 per leaf base and 1 at its tip, tubeSides per stem
// cross-section. The triangles are the same.
enum class VertexSharing { perElement, perAxis };
std::size_t sharedMeshVertices(AxisKind kind, int elements);

// One triangle's one-sided area and its inclination: the angle, radians from
// 0 to pi/2, between its face and the horizontal (its normal and the vertical),
// as light models take a leaf's inclination.
struct TriangleShape {
    double area;
    double inclination;
};
TriangleShape triangleShape(const float* a, const float* b, const float* c);

// Receives each element's piece of mesh, three indices to a triangle: per
// element, `triangles` index `vertices`; per axis, `vertices` are the ones the
// element adds and `triangles` index every vertex of the axis so far, from 0.
// `shapes` holds each triangle's area and inclination, worked out from the
// vertices as written (before any shift along x).
class MeshPieces {
public:
    virtual ~MeshPieces() = default;
    virtual void piece(const ElementRow& element, const MeshVertex* vertices, int vertexCount,
                       const std::uint32_t* triangles, int triangleCount, const TriangleShape* shapes) = 0;
};

// Collects the elements of one axis and, at its end, hands each element's
// piece of mesh on in element order. A leaf ribbon lies along each element's
// main and normal directions, as wide as its diameter and narrowing to a
// point at the tip, its face the element's third direction. A writer that
// writes no area or inclination asks for no shapes: `shapes` is then null.
enum class TriangleShapes { given, none };
class AxisMesher {
public:
    explicit AxisMesher(VertexSharing sharing_ = VertexSharing::perElement,
                        TriangleShapes shapes_ = TriangleShapes::given)
        : sharing(sharing_), withShapes(shapes_ == TriangleShapes::given)
    {
    }
    void axis() { rows.clear(); }
    void element(const ElementRow& element) { rows.push_back(element); }
    void endAxis(const AxisRow& axis, MeshPieces& out);

private:
    VertexSharing sharing;
    bool withShapes;
    std::vector<ElementRow> rows;
};

}  // namespace grow

#endif
