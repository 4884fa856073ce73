// What the light falls on: triangles with the organ each belongs to, and the plot of ground they stand on.
#ifndef PEMLO_LIGHT_SCENE_H
#define PEMLO_LIGHT_SCENE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace light {

// The organ a face belongs to, as the meshes name it: kind 0 main stem,
// 1 tiller, 2 leaf; rank a leaf's number on its carrier from 1, else 0.
struct FaceIds {
    int plant;
    int axis;
    int element;
    int kind;
    int rank;
};
constexpr int leafKind = 2;

// The triangles, viewed in place: `positions` holds x y z per vertex,
// `triangles` three vertex indices per face. Nothing is copied, so the
// arrays must outlive whatever is built on the view.
struct Mesh {
    const float* positions = nullptr;
    std::size_t vertexCount = 0;
    const std::uint32_t* triangles = nullptr;
    std::size_t faceCount = 0;
};

// The ground rectangle the stand stands on, z = `ground`.
struct Plot {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    double ground = 0.0;
    double area() const { return (x1 - x0) * (y1 - y0); }
};

// A plot `columns` by `rows` cells of `spacing`, the cells centred on the
// grid points (0, 0), (spacing, 0), ... where a stand's plants stand.
Plot gridPlot(int columns, int rows, double spacing, double ground = 0.0);

// Each face's one-sided area.
std::vector<double> faceAreas(const Mesh& mesh);

// Throws LightError, naming the first fault: no faces, an index past the
// vertices, a vertex that is no finite number, a face of no area, a plot
// of no area or below a vertex; and, where `periodic`, a face reaching
// beyond the plot by more than the plot's own width or depth (the field the
// plot repeats into could not hold it).
void checkScene(const Mesh& mesh, const Plot& plot, bool periodic);

}  // namespace light

#endif
