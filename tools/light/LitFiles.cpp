// Writing the lit mesh and its table, in pieces of about a megabyte.
#include "tools/light/LitFiles.h"

#include <cstdint>
#include <cstring>  // std::memcpy
#include <limits>
#include <ostream>

#include "support/NumberText.h"

namespace lighttool {

namespace {

// Formats a mesh and its light into a string buffer and hands that buffer to a stream when it has
// grown large enough, so that output of any length needs little memory. The two writers share
// flushIfFull and write what is left after their loops, then flush the stream. The binary one
// builds its records from the put functions, which all end in putWord. Neither looks at the
// stream's state, so a caller that cares about a failed write has to test it afterwards.
constexpr std::size_t piece = std::size_t(1) << 20;

// Bytes in little-endian order whatever the machine's.
void putWord(std::string& out, std::uint32_t word)
{
    // Lowest byte first: 0x01020304 goes out as 04 03 02 01.
    for (int b = 0; b < 4; ++b) out += static_cast<char>((word >> (8 * b)) & 0xFFu);
}
void putInt(std::string& out, int value)
{
    // The cast wraps modulo 2 to the 32nd, so -1 becomes FF FF FF FF, the two's complement form a
    // PLY int has.
    putWord(out, static_cast<std::uint32_t>(value));
}
void putFloat(std::string& out, double value)
{
    // Narrowed before the copy, so that the four bytes are a float's: 1.0 becomes the word
    // 0x3F800000, written 00 00 80 3F.
    const float f = static_cast<float>(value);
    std::uint32_t word;
    std::memcpy(&word, &f, 4);
    putWord(out, word);
}
void putDouble(std::string& out, double value)
{
    std::uint64_t word;
    std::memcpy(&word, &value, 8);
    // Low half first, which with putWord's order makes eight little-endian bytes.
    putWord(out, static_cast<std::uint32_t>(word));
    putWord(out, static_cast<std::uint32_t>(word >> 32));
}

void flushIfFull(std::ostream& out, std::string& buffer)
{
    if (buffer.size() < piece) return;
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
}

}  // namespace

void writeLitPly(std::ostream& out, const PlyMesh& mesh, const MeshLight& light,
                 const std::vector<std::string>& notes)
{
    static_assert(std::numeric_limits<float>::is_iec559, "PLY floats are IEEE singles");
    std::string header = "ply\nformat binary_little_endian 1.0\n";
    for (const PlyComment& c : mesh.comments) header += "comment " + c.text + "\n";
    for (const std::string& note : notes) header += "comment " + note + "\n";
    // The counts and the order and types of the properties here must match the loops below byte
    // for byte, for a binary PLY has no other marks to find a value by.
    header += "element vertex " + std::to_string(mesh.vertexCount()) +
              "\nproperty float x\nproperty float y\nproperty float z\n"
              "element face " +
              std::to_string(mesh.triangleCount()) +
              "\nproperty list uchar uint vertex_indices\nproperty int plant\nproperty int axis\n"
              "property int element\nproperty int kind\nproperty int rank\n";
    if (mesh.hasTime) header += mesh.timeSingle ? "property float time\n" : "property double time\n";
    header +=
        "property float light_direct\nproperty float light_diffuse\nproperty float light_total\n"
        "property float light_absorbed\nproperty float area\nend_header\n";
    out << header;

    std::string buffer;
    // The longest face record is 61 bytes: 1 for the count, 12 of corners, 20 of ids, 8 of a
    // double time and 20 of light and area. A buffer just short of a piece takes it without
    // growing.
    buffer.reserve(piece + 64);
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        putFloat(buffer, mesh.positions[i]);
        flushIfFull(out, buffer);
    }
    const light::FaceLight& f = light.faces;
    for (std::size_t t = 0; t < mesh.triangleCount(); ++t) {
        // The list's uchar count, a byte of value 3 and not the digit.
        buffer += static_cast<char>(3);
        for (int c = 0; c < 3; ++c) putWord(buffer, mesh.triangles[3 * t + c]);
        const light::FaceIds& id = mesh.ids[t];
        for (const int v : {id.plant, id.axis, id.element, id.kind, id.rank}) putInt(buffer, v);
        if (mesh.hasTime) {
            if (mesh.timeSingle) {
                putFloat(buffer, mesh.times[t]);
            } else {
                putDouble(buffer, mesh.times[t]);
            }
        }
        for (const double v : {f.direct[t], f.diffuse[t], f.total(t), f.absorbed[t], light.areas[t]})
            putFloat(buffer, v);
        flushIfFull(out, buffer);
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.flush();
}

void writeLightCsv(std::ostream& out, const PlyMesh& mesh, const MeshLight& light)
{
    using support::doubleText;
    std::string buffer = "face,source_face,plant,axis,element,kind,rank,";
    if (mesh.hasTime) buffer += "time,";
    buffer += "area,light_direct,light_diffuse,light_total,light_absorbed\n";
    const light::FaceLight& f = light.faces;
    for (std::size_t t = 0; t < mesh.triangleCount(); ++t) {
        const light::FaceIds& id = mesh.ids[t];
        buffer += std::to_string(t) + ',' + std::to_string(mesh.sourceFaces[t]) + ',' +
                  std::to_string(id.plant) + ',' + std::to_string(id.axis) + ',' +
                  std::to_string(id.element) + ',' + std::to_string(id.kind) + ',' + std::to_string(id.rank) +
                  ',';
        // Present under the same condition as the heading's time column, and mesh.times is filled
        // only then.
        if (mesh.hasTime) buffer += doubleText(mesh.times[t]) + ',';
        buffer += doubleText(light.areas[t]) + ',' + doubleText(f.direct[t]) + ',' +
                  doubleText(f.diffuse[t]) + ',' + doubleText(f.total(t)) + ',' + doubleText(f.absorbed[t]) +
                  '\n';
        flushIfFull(out, buffer);
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.flush();
}

}  // namespace lighttool
