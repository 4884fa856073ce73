// Building ribbons and tubes from the placed elements.
#include "tools/grow/Mesh.h"

#include <cmath>

using Felkan::Vector3;

namespace grow {

namespace {

constexpr double pi = 3.14159265358979323846;

// One cross-section of an axis: where it is, how wide, which way it faces.
struct Edge {
    Vector3 centre;
    Vector3 across;  // unit, the width direction
    Vector3 face;    // unit, the third direction
    double width;
};

void pushVector(std::vector<float>& v, double x, double y, double z)
{
    v.push_back(static_cast<float>(x));
    v.push_back(static_cast<float>(y));
    v.push_back(static_cast<float>(z));
}

void pushUnit(std::vector<float>& v, double x, double y, double z)
{
    const double n = std::sqrt(x * x + y * y + z * z);
    if (n > 0.0) {
        pushVector(v, x / n, y / n, z / n);
    } else {
        pushVector(v, 0.0, 0.0, 1.0);
    }
}

// The last edge of a leaf has no width: one vertex closes the ribbon in a point.
void addRibbon(Mesh& mesh, const std::vector<Edge>& edges)
{
    const std::uint32_t first = static_cast<std::uint32_t>(mesh.vertexCount());
    const std::uint32_t quads = static_cast<std::uint32_t>(edges.size()) - 1;
    for (std::uint32_t k = 0; k < quads; ++k) {
        const Edge& e = edges[k];
        const double h = 0.5 * e.width;
        for (double side : {-h, h}) {
            pushVector(mesh.positions, e.centre.x + side * e.across.x, e.centre.y + side * e.across.y,
                       e.centre.z + side * e.across.z);
            pushUnit(mesh.normals, e.face.x, e.face.y, e.face.z);
        }
    }
    const Edge& tip = edges.back();
    pushVector(mesh.positions, tip.centre.x, tip.centre.y, tip.centre.z);
    pushUnit(mesh.normals, tip.face.x, tip.face.y, tip.face.z);
    for (std::uint32_t k = 0; k + 1 < quads; ++k) {
        const std::uint32_t a = first + 2 * k;
        mesh.triangles.insert(mesh.triangles.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
    const std::uint32_t a = first + 2 * (quads - 1);
    mesh.triangles.insert(mesh.triangles.end(), {a, a + 1, a + 2});
}

void addTube(Mesh& mesh, const std::vector<Edge>& edges)
{
    const std::uint32_t first = static_cast<std::uint32_t>(mesh.vertexCount());
    for (const Edge& e : edges) {
        for (int s = 0; s < tubeSides; ++s) {
            const double angle = 2.0 * pi * s / tubeSides;
            const double c = std::cos(angle);
            const double d = std::sin(angle);
            const double rx = c * e.across.x + d * e.face.x;
            const double ry = c * e.across.y + d * e.face.y;
            const double rz = c * e.across.z + d * e.face.z;
            const double r = 0.5 * e.width;
            pushVector(mesh.positions, e.centre.x + r * rx, e.centre.y + r * ry, e.centre.z + r * rz);
            pushUnit(mesh.normals, rx, ry, rz);
        }
    }
    const std::uint32_t sides = tubeSides;
    for (std::uint32_t k = 0; k + 1 < edges.size(); ++k) {
        for (std::uint32_t s = 0; s < sides; ++s) {
            const std::uint32_t a = first + k * sides + s;
            const std::uint32_t b = first + k * sides + (s + 1) % sides;
            mesh.triangles.insert(mesh.triangles.end(), {a, b, b + sides, a, b + sides, a + sides});
        }
    }
}

}  // namespace

int kindIndex(AxisKind kind)
{
    switch (kind) {
    case AxisKind::mainStem: return 0;
    case AxisKind::tiller: return 1;
    case AxisKind::leaf: return 2;
    }
    return 2;
}

AxisKind kindAt(int index)
{
    return index == 0 ? AxisKind::mainStem : index == 1 ? AxisKind::tiller : AxisKind::leaf;
}

std::size_t meshVertices(AxisKind kind, int elements)
{
    const std::size_t n = static_cast<std::size_t>(elements);
    return kind == AxisKind::leaf ? 2 * n + 1 : tubeSides * (n + 1);
}

std::size_t meshTriangles(AxisKind kind, int elements)
{
    const std::size_t n = static_cast<std::size_t>(elements);
    return kind == AxisKind::leaf ? 2 * n - 1 : 2 * tubeSides * n;
}

std::vector<Mesh> buildMeshes(const Snapshot& snapshot)
{
    std::vector<Mesh> meshes(axisKindCount);
    std::vector<Edge> edges;
    for (const AxisRecord& axis : snapshot.axes) {
        edges.clear();
        for (int i = 0; i < axis.elements; ++i) {
            const ElementRecord& e = snapshot.elements[axis.firstElement + i];
            edges.push_back({e.frame.position, e.frame.normal, e.frame.third, e.diameter});
        }
        const ElementRecord& last = snapshot.elements[axis.firstElement + axis.elements - 1];
        const bool leaf = axis.kind == AxisKind::leaf;
        edges.push_back({last.tip, last.frame.normal, last.frame.third, last.diameter});
        Mesh& mesh = meshes[kindIndex(axis.kind)];
        if (leaf) {
            addRibbon(mesh, edges);
        } else {
            addTube(mesh, edges);
        }
    }
    return meshes;
}

}  // namespace grow
