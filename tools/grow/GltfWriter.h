// glTF 2.0 of a run, as text (buffer in base64) or binary (GLB), streamed: each element's vertices carry its
// identity.
#ifndef PEMLO_GROW_GLTF_WRITER_H
#define PEMLO_GROW_GLTF_WRITER_H

#include <array>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "support/ScratchFile.h"
#include "tools/grow/Mesh.h"
#include "tools/grow/MeshWriter.h"
#include "tools/grow/OutputFormats.h"
#include "tools/grow/RunLight.h"

namespace grow {

// The scene: a root node (Z up turned to glTF's Y up, extras
// {"parameter_file": ...}; where the plant names its units, scaled to metres,
// 0.01 for "cm", with "length_unit", "metres_per_length_unit" and "time_unit"
// in its extras) with one child per time, named "t=<time>", extras
// {"time": <time>}, laid side by side along x `timeSpacing` apart, each with
// one mesh of one primitive holding every element of the stand at that time.
//
// Every vertex of an element carries that element's values:
//   POSITION, NORMAL, COLOR_0 (the kind's colour),
//   _PLANT, _AXIS, _PARENT, _KIND, _RANK, _ELEMENT: UNSIGNED_SHORT, the
//     parent of a main stem 65535; a run whose largest id does not fit (above
//     65534) writes all six as FLOAT instead, which holds such whole numbers
//     exactly, the parent of a main stem -1 (each id takes 4 bytes of the
//     vertex either way: vertex attributes start on 4-byte boundaries);
//   _LENGTH, _DIAMETER, _BEND and _TWIST (degrees), _AGE (the axis's age),
//   _TIME, _AREA (the element's one-sided area: its triangles' added up),
//   _BEND_SUM and _TWIST_SUM (degrees, the axis's bend and twist up to and
//   with the element): FLOAT;
//   with the run's light (context.light): _LIGHT_DIRECT, _LIGHT_DIFFUSE,
//   _LIGHT_TOTAL and _LIGHT_ABSORBED, the element's faces' light per unit
//   area weighted by their areas (ElementLight in RunLight.h): FLOAT.
// Vertices of different elements are never shared, so each triangle belongs
// to one element. The indices, and for the text form the vertex data, are kept
// in scratch files in `context.scratchFolder` (the system's temporary folder
// when empty) until finish(). The binary form writes the vertex data straight
// into `out`, after room held for the header and the JSON, and fills that room
// in at the end: `out` must then be a stream it can move back in (seekp), and
// the JSON is padded with spaces to the room held, which is worked out before
// the run from the longest text every count and bound could take.
class GltfWriter : public MeshWriter {
public:
    enum class Container { text, binary };
    GltfWriter(const RunContext& context, std::ostream& out, Container container);

    // After the run: writes the whole file.
    void finish() override;

private:
    void beginMesh(double time, int timeIndex) override;
    void piece(const ElementRow& element, const MeshVertex* vertices, int vertexCount,
               const std::uint32_t* triangles, int triangleCount, const TriangleShape* shapes) override;

    struct TimeMesh {
        double time;
        std::uint64_t firstVertex = 0;
        std::uint64_t vertices = 0;
        std::uint64_t firstIndex = 0;
        std::uint64_t indices = 0;
        std::array<double, 3> lo{};
        std::array<double, 3> hi{};
    };

    // The numbers that are known only at the end, as written, or each at the
    // longest text it could take (`longest`), for the room the binary form holds.
    std::string json(const std::string& bufferUri, const std::vector<TimeMesh>& timeMeshes,
                     std::uint64_t vertexBytes, std::uint64_t indexBytes, bool longest) const;
    void writeText();
    void writeBinary();
    void addVertex(const unsigned char* data);
    void flushVertices();

    RunContext context;
    std::ostream& out;
    Container container;
    bool floatIds;
    std::size_t stride;
    support::ScratchFile vertexData;  // the text form's
    support::ScratchFile indexData;
    std::vector<TimeMesh> meshes;
    std::vector<unsigned char> record;
    // The binary form's: the bytes held for the header and JSON, the vertex
    // data written after them so far, and the vertices waiting to be written.
    std::uint64_t headerRoom = 0;
    std::uint64_t vertexBytesWritten = 0;
    std::vector<char> vertexBlock;
};

// The GLB of a whole run, grown here: for callers that want the bytes (an
// html page, a script), not a file.
std::string glbBytes(const RunContext& context, void* owner);

}  // namespace grow

#endif
