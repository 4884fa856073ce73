// Building ribbons and tubes from the placed elements.
#include "tools/grow/Mesh.h"

#include <algorithm>
#include <cmath>

using Felkan::Vector3;

namespace grow {

namespace {

// Turns the element rows of one axis into triangles with unit normals: a flat ribbon for a leaf, a
// six-sided tube for the other kinds. The rows are gathered until the axis ends, because an
// element's far edge is the base of the element after it. The mesher then walks them once and
// hands each piece on from local arrays that the next element overwrites, so a receiver must use
// or copy them during the call. The counting functions work out the same totals without building
// anything and must change along with the shapes.
constexpr double pi = 3.14159265358979323846;

// One cross-section of an axis: where it is, how wide, which way it faces.
struct Edge {
    Vector3 centre;
    Vector3 across;  // the width direction
    Vector3 face;    // the third direction
    double width;
};

MeshVertex vertex(double x, double y, double z, double nx, double ny, double nz)
{
    const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Written as a negated test so that a NaN length is caught as well as zero; both get a normal
    // pointing straight up instead of a division that yields NaN.
    if (!(n > 0.0)) {
        nx = 0.0;
        ny = 0.0;
        nz = 1.0;
    } else {
        nx /= n;
        ny /= n;
        nz /= n;
    }
    return {{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
            {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)}};
}

// `side` is a signed distance along the width direction: minus and plus half the width give the
// two borders, 0 the centre line. Every vertex of an edge takes the face direction as its normal.
MeshVertex ribbonVertex(const Edge& e, double side)
{
    return vertex(e.centre.x + side * e.across.x, e.centre.y + side * e.across.y,
                  e.centre.z + side * e.across.z, e.face.x, e.face.y, e.face.z);
}

// Starts on the width direction and turns towards the face direction in steps of 60 degrees, at
// half the width. With a width of 2, point 0 lies 1 along `across` and point 3 lies 1 the opposite
// way. Point s of one ring faces point s of the next, which TubeTriangles relies on.
void addRing(MeshVertex* out, const Edge& e)
{
    for (int s = 0; s < tubeSides; ++s) {
        const double angle = 2.0 * pi * s / tubeSides;
        const double c = std::cos(angle);
        const double d = std::sin(angle);
        const double rx = c * e.across.x + d * e.face.x;
        const double ry = c * e.across.y + d * e.face.y;
        const double rz = c * e.across.z + d * e.face.z;
        const double r = 0.5 * e.width;
        out[s] = vertex(e.centre.x + r * rx, e.centre.y + r * ry, e.centre.z + r * rz, rx, ry, rz);
    }
}

// The tube section's triangles, the same for every element.
struct TubeTriangles {
    std::uint32_t index[3 * 2 * tubeSides];
    TubeTriangles()
    {
        const std::uint32_t sides = tubeSides;
        for (std::uint32_t s = 0; s < sides; ++s) {
            const std::uint32_t a = s;
            // The last side closes on the first: for s = 5, b is 0 and the triangles are 5 0 6 and
            // 5 6 11.
            const std::uint32_t b = (s + 1) % sides;
            const std::uint32_t t[6] = {a, b, b + sides, a, b + sides, a + sides};
            for (int k = 0; k < 6; ++k) index[6 * s + k] = t[k];
        }
    }
};

// Vertices 0 and 1 are the base edge, 2 and 3 the next edge in the same left-to-right order. Both
// triangles share the diagonal 0-3 and run the same way round.
const std::uint32_t quadTriangles[6] = {0, 1, 3, 0, 3, 2};
const std::uint32_t tipTriangle[3] = {0, 1, 2};

// Each triangle's shape, from the element's own vertices and local indices.
void shapesOf(const MeshVertex* v, const std::uint32_t* local, int triangles, TriangleShape* out)
{
    if (out == nullptr) return;
    for (int i = 0; i < triangles; ++i) {
        // Local indices are needed here: `v` holds only this element's vertices, while the indices
        // handed on may count from the start of the axis.
        out[i] = triangleShape(v[local[3 * i]].position, v[local[3 * i + 1]].position,
                               v[local[3 * i + 2]].position);
    }
}

}  // namespace

TriangleShape triangleShape(const float* a, const float* b, const float* c)
{
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double w[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double twice = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle with no area has no direction, so its inclination is given as 0; NaN coordinates
    // end here too.
    if (!(twice > 0.0)) return {0.0, 0.0};
    // The absolute value makes both faces of a leaf count alike, and the cap at 1 keeps a rounding
    // excess from turning acos into NaN. A flat triangle with legs of 1 gives area 0.5 and
    // inclination 0, an upright one pi/2.
    return {0.5 * twice, std::acos(std::min(1.0, std::fabs(n[2]) / twice))};
}

int kindIndex(AxisKind kind)
{
    return kindCode(kind);
}

AxisKind kindAt(int index)
{
    return index == 0 ? AxisKind::mainStem : index == 1 ? AxisKind::tiller : AxisKind::leaf;
}

std::size_t meshTriangles(AxisKind kind, int elements)
{
    const std::size_t n = static_cast<std::size_t>(elements);
    // Tested first because 2 * n - 1 would wrap round in an unsigned type. A leaf of 3 elements
    // has 2 + 2 + 1 = 5 triangles, a stem of 3 has 36.
    if (n == 0) return 0;
    return kind == AxisKind::leaf ? 2 * n - 1 : 2 * tubeSides * n;
}

void AxisMesher::endAxis(const AxisRow& axis, MeshPieces& out)
{
    static const TubeTriangles tube;
    const std::size_t n = rows.size();
    if (n == 0) return;
    // Accepts k from 0 to n. Edge n is the tip, which borrows the last element's directions and
    // width, so a stem ends as wide as its last element.
    auto edgeAt = [&](std::size_t k) {
        if (k < n) return Edge{rows[k].position, rows[k].normal, rows[k].third, rows[k].diameter};
        return Edge{rows[n - 1].tip, rows[n - 1].normal, rows[n - 1].third, rows[n - 1].diameter};
    };
    const bool shared = sharing == VertexSharing::perAxis;
    MeshVertex v[2 * tubeSides];
    std::uint32_t t[3 * 2 * tubeSides];
    TriangleShape shapeTable[2 * tubeSides];
    TriangleShape* const shapes = withShapes ? shapeTable : nullptr;
    for (std::size_t k = 0; k < n; ++k) {
        const bool last = k + 1 == n;
        const Edge here = edgeAt(k);
        const Edge next = edgeAt(k + 1);
        // Shared vertices: an element brings its base cross-section (and the
        // last one the tip's too); its triangles count from the axis's first vertex.
        if (axis.kind == AxisKind::leaf) {
            const double h = 0.5 * here.width;
            v[0] = ribbonVertex(here, -h);
            v[1] = ribbonVertex(here, h);
            // Each earlier leaf element added two vertices, so element 2 starts at 4 and its
            // triangles are 4 5 7 and 4 7 6.
            const std::uint32_t base = shared ? static_cast<std::uint32_t>(2 * k) : 0;
            if (!last) {
                const double g = 0.5 * next.width;
                v[2] = ribbonVertex(next, -g);
                v[3] = ribbonVertex(next, g);
                for (int c = 0; c < 6; ++c) t[c] = base + quadTriangles[c];
                shapesOf(v, quadTriangles, 2, shapes);
                // When vertices are shared, only the base edge is sent, yet the triangles already
                // point at the next edge, which the next piece brings first. A receiver must
                // accept indices to vertices still to come.
                out.piece(rows[k], v, shared ? 2 : 4, t, 2, shapes);
            } else {
                v[2] = ribbonVertex(next, 0.0);
                for (int c = 0; c < 3; ++c) t[c] = base + tipTriangle[c];
                shapesOf(v, tipTriangle, 1, shapes);
                out.piece(rows[k], v, 3, t, 1, shapes);
            }
        } else {
            addRing(v, here);
            addRing(v + tubeSides, next);
            const std::uint32_t base = shared ? static_cast<std::uint32_t>(tubeSides * k) : 0;
            for (int c = 0; c < 3 * 2 * tubeSides; ++c) t[c] = base + tube.index[c];
            shapesOf(v, tube.index, 2 * tubeSides, shapes);
            // As with the leaf, a shared ring is left for the next element to send; the last
            // element has no successor and sends both rings.
            out.piece(rows[k], v, shared && !last ? tubeSides : 2 * tubeSides, t, 2 * tubeSides, shapes);
        }
    }
    rows.clear();
}

// Must equal the sum of the vertex counts endAxis sends when sharing: a leaf of 3 elements sends 2
// + 2 + 3 = 7, a stem of 3 sends 6 + 6 + 12 = 24.
std::size_t sharedMeshVertices(AxisKind kind, int elements)
{
    const std::size_t n = static_cast<std::size_t>(elements);
    if (n == 0) return 0;
    return kind == AxisKind::leaf ? 2 * n + 1 : tubeSides * (n + 1);
}

}  // namespace grow
