// A PLY mesh as the light tool lights it: its vertices, its faces cut into triangles with each face's organ
// and time, and its header comments.
#ifndef PEMLO_LIGHTTOOL_PLY_MESH_H
#define PEMLO_LIGHTTOOL_PLY_MESH_H

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "light/Scene.h"

namespace lighttool {

// A file that is no PLY mesh the tool can light; the message says where
// (header line, data line or byte, element and its number) and why.
class PlyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PlyFormat { ascii, binaryLittleEndian, binaryBigEndian };

// A header's `comment` line: its text after the keyword, and its line from 1.
struct PlyComment {
    int line;
    std::string text;
};

// Faces with more than three corners are cut into a fan of triangles from
// their first corner; each triangle keeps its face's ids and time.
struct PlyMesh {
    PlyFormat format = PlyFormat::ascii;
    std::vector<PlyComment> comments;
    std::vector<float> positions;          // x y z per vertex
    std::vector<std::uint32_t> triangles;  // 3 vertex indices per triangle
    // Per triangle: the ids (plant, axis, element, kind, rank; a missing one
    // reads 0, a missing kind light::leafKind) and the face of the file it
    // was cut from, counted from 0.
    std::vector<light::FaceIds> ids;
    std::vector<std::size_t> sourceFaces;
    std::size_t fileFaces = 0;  // faces in the file
    // The faces' `time`, per triangle, where they carry one. `timeSingle`: the
    // file's type for it holds no more than a float does, so that a time
    // written elsewhere matches it once rounded to a float.
    bool hasTime = false;
    bool timeSingle = true;
    std::vector<double> times;

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t triangleCount() const { return ids.size(); }
    // A view of the arrays above: valid while this mesh lives unchanged.
    light::Mesh view() const;
};

// The mesh in `bytes`, a whole PLY file: ascii, binary_little_endian or
// binary_big_endian 1.0; vertex x, y, z of any numeric type, faces'
// vertex_indices (or vertex_index) a list of any integer types; other
// properties and elements skipped. Throws PlyError.
PlyMesh parsePly(const std::string& bytes);

// The largest mesh file read: the tracer's copy and the results come on top of it.
constexpr std::size_t largestMeshFile = std::size_t(2) << 30;  // 2 GiB

// The mesh in the file `path`, read whole by the project's capped reader.
// Throws PlyError naming the file, support::InputError where it cannot be read.
PlyMesh readPlyFile(const std::string& path);

}  // namespace lighttool

#endif
