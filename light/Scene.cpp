/*
 * Lays out the plot under a grid of plants, measures triangles and rejects scenes that cannot be
 * traced. The tracer's constructor runs checkScene first, because the area and vertex helpers read
 * the mesh arrays without checking indices.
 */
#include "light/Scene.h"

#include <cmath>
#include <string>

#include "light/Sky.h"

namespace light {

namespace {

const float* vertex(const Mesh& mesh, std::size_t face, int corner)
{
    // The index is widened before it is used as an offset, and nothing here checks it against
    // vertexCount.
    return mesh.positions + 3 * static_cast<std::size_t>(mesh.triangles[3 * face + corner]);
}

double triangleArea(const float* a, const float* b, const float* c)
{
    // Widening to double before subtracting keeps the small edges of a face far from the origin
    // from being rounded again in float.
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // The cross product's length is the parallelogram's area, so half of it is the triangle's,
    // whichever way the corners run.
    return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

Plot gridPlot(int columns, int rows, double spacing, double ground)
{
    Plot plot;
    // Half a cell is added around the outer plants: 3 columns at spacing 2 stand at 0, 2 and 4,
    // and the plot runs from -1 to 5.
    plot.x0 = -0.5 * spacing;
    plot.y0 = -0.5 * spacing;
    plot.x1 = (columns - 0.5) * spacing;
    plot.y1 = (rows - 0.5) * spacing;
    plot.ground = ground;
    return plot;
}

std::vector<double> faceAreas(const Mesh& mesh)
{
    std::vector<double> areas(mesh.faceCount);
    for (std::size_t f = 0; f < mesh.faceCount; ++f)
        areas[f] = triangleArea(vertex(mesh, f, 0), vertex(mesh, f, 1), vertex(mesh, f, 2));
    return areas;
}

void checkScene(const Mesh& mesh, const Plot& plot, bool periodic)
{
    if (mesh.faceCount == 0) throw LightError("the scene has no faces to light");
    if (!(std::isfinite(plot.x0) && std::isfinite(plot.x1) && std::isfinite(plot.y0) &&
          std::isfinite(plot.y1) && std::isfinite(plot.ground))) {
        throw LightError("the plot's corners and ground must be numbers");
    }
    if (!(plot.x1 > plot.x0 && plot.y1 > plot.y0)) {
        throw LightError("the plot " + number(plot.x0) + " " + number(plot.y0) + " to " + number(plot.x1) +
                         " " + number(plot.y1) + " has no area");
    }
    // Every vertex is checked, even one that no face uses. A vertex exactly on the ground passes.
    for (std::size_t v = 0; v < mesh.vertexCount; ++v) {
        const float* p = mesh.positions + 3 * v;
        if (!(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))) {
            throw LightError("vertex " + std::to_string(v) + " is not a finite point");
        }
        if (p[2] < plot.ground) {
            throw LightError("vertex " + std::to_string(v) + " lies below the ground (z " + number(p[2]) +
                             " under " + number(plot.ground) + ")");
        }
    }
    const double width = plot.x1 - plot.x0;
    const double depth = plot.y1 - plot.y0;
    for (std::size_t f = 0; f < mesh.faceCount; ++f) {
        for (int c = 0; c < 3; ++c) {
            // This must come before the area and reach checks below, which read positions through
            // these indices.
            if (mesh.triangles[3 * f + c] >= mesh.vertexCount) {
                throw LightError("face " + std::to_string(f) + " names vertex " +
                                 std::to_string(mesh.triangles[3 * f + c]) + " of " +
                                 std::to_string(mesh.vertexCount));
            }
        }
        if (!(triangleArea(vertex(mesh, f, 0), vertex(mesh, f, 1), vertex(mesh, f, 2)) > 0.0)) {
            throw LightError("face " + std::to_string(f) + " is degenerate: its corners lie on one line");
        }
        if (!periodic) continue;
        for (int c = 0; c < 3; ++c) {
            const float* p = vertex(mesh, f, c);
            // The tracer copies each face only one plot width or depth to either side, so a face
            // further out could miss the plot. With x from 0 to 10, corners from -10 to 20 pass.
            if (p[0] < plot.x0 - width || p[0] > plot.x1 + width || p[1] < plot.y0 - depth ||
                p[1] > plot.y1 + depth) {
                throw LightError("face " + std::to_string(f) + " reaches to x " + number(p[0]) + " y " +
                                 number(p[1]) + ", beyond the plot " + number(plot.x0) + " " +
                                 number(plot.y0) + " to " + number(plot.x1) + " " + number(plot.y1) +
                                 " by more than its own size: give a plot that holds the stand");
            }
        }
    }
}

}  // namespace light
