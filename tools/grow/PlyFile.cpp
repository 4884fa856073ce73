// The PLY file, binary little endian: vertex and face data kept in scratch files until the counts for the
// header are known.
#include <charconv>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/OutputSet.h"
#include "support/ScratchFile.h"
#include "tools/grow/Mesh.h"
#include "tools/grow/MeshWriter.h"
#include "tools/grow/RunLight.h"
#include "tools/grow/Writers.h"

namespace grow {

namespace {

// Streams a run's triangles into one binary PLY. Each piece appends packed vertex and face records
// to two scratch files and adds to the running counts; finish then writes the header from those
// counts and copies the vertices and the faces behind it. All times share the same two tables,
// told apart by a shift along x and a time on each face. With light on, the pieces must arrive in
// the order the light pass lit them, since each takes the next element's light. The records are
// copied straight from memory, so their sizes have to be the ones the header declares.
static_assert(sizeof(float) == 4 && sizeof(int) == 4, "PLY float and int are 4 bytes");

// The shortest text that reads back to exactly `value`, so that a reader gets the plot that was lit.
std::string exact(double value)
{
    // The shortest form of a double takes at most 24 characters, so 32 always suffice.
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating null; the end pointer alone says where the text stops.
    return std::string(text, end.ptr);
}

// 1 corner count + 12 corners + 12 plant, axis and parent + 1 kind + 8 rank and element + 4 time +
// 4 area = 42, packed without padding.
constexpr std::size_t faceBytes = 42;
// Four floats: direct, diffuse, total and absorbed, following the 42 bytes only when the run is
// lit.
constexpr std::size_t lightBytes = 16;

// Keeps its own copy of the context but only a reference to the stream, which must outlive it.
class PlyWriter : public MeshWriter {
public:
    PlyWriter(const RunContext& context_, std::ostream& out_)
        : MeshWriter(VertexSharing::perAxis, TriangleShapes::given, context_.light),
          context(context_),
          out(out_),
          vertexData(context_.scratchFolder),
          faceData(context_.scratchFolder)
    {
    }

    void beginMesh(double, int timeIndex) override
    {
        // Multiplied from the index rather than summed up, so it does not depend on earlier times:
        // index 2 at a spacing of 3 shifts by 6.
        offset = static_cast<double>(timeIndex) * context.timeSpacing;
    }

    // To be called after the last piece, because the header states the final counts.
    void finish() override
    {
        std::ostringstream header;
        header << "ply\nformat binary_little_endian 1.0\n";
        if (context.times.size() == 1) {
            header << "comment pemlo-grow: the stand at time " << timeLabel(context.times[0]) << ", z up\n";
        } else {
            header << "comment pemlo-grow: the stand at each time, z up, the times side by side along x "
                   << context.timeSpacing << " apart\n";
        }
        const plant::Units& units = context.stand->units;
        if (units.lengthNamed() || units.timeNamed()) {
            header << "comment units: length " << units.lengthLabel();
            if (units.lengthNamed()) header << " (" << exact(units.metresPerLength()) << " m)";
            header << ", time " << units.timeLabel() << "\n";
        }
        header
            << "comment parent -1: a main stem; kind 0 main stem, 1 tiller, 2 leaf; rank: a leaf's number on "
               "its carrier from 1, else 0\n"
            << "comment area: the face's one-sided area in "
            << (units.lengthNamed() ? units.length : std::string("the length unit")) << " squared\n";
        // The light comments here and the light properties below hang on the same condition as the
        // extra 16 bytes in piece; a header that differed would misalign every face after the
        // first.
        if (light.on()) {
            header
                << "comment light_direct, light_diffuse, light_total (their sum), light_absorbed: the light "
                   "the face intercepts and absorbs per unit area, a fraction of the irradiance on a "
                   "horizontal plane above the canopy\n"
                << "comment light-plot <time> <x0> <y0> <x1> <y1> <ground>: the plot each time was lit "
                   "on, in this file's coordinates\n";
            for (std::size_t i = 0; i < context.times.size(); ++i) {
                // Looked up by the exact time value; a time that was not lit throws
                // std::logic_error.
                const light::Plot& p = context.light->at(context.times[i]).plot;
                // The plot is held in the stand's own coordinates, so it needs the same x shift as
                // the vertices of that time index; y and the ground stay as they are.
                const double x = static_cast<double>(i) * context.timeSpacing;
                header << "comment light-plot " << timeLabel(context.times[i]) << ' ' << exact(p.x0 + x)
                       << ' ' << exact(p.y0) << ' ' << exact(p.x1 + x) << ' ' << exact(p.y1) << ' '
                       << exact(p.ground) << "\n";
            }
        }
        // The properties must stand in the byte order of the records built in piece, since a
        // reader finds each value only by adding up the types before it.
        header << "element vertex " << vertices << "\nproperty float x\nproperty float y\nproperty float z\n"
               << "property float nx\nproperty float ny\nproperty float nz\n"
               << "element face " << faces << "\nproperty list uchar int vertex_indices\n"
               << "property int plant\nproperty int axis\nproperty int parent\nproperty uchar kind\n"
               << "property int rank\nproperty int element\nproperty float time\nproperty float area\n";
        if (light.on()) {
            header << "property float light_direct\nproperty float light_diffuse\nproperty float "
                      "light_total\nproperty float light_absorbed\n";
        }
        header << "end_header\n";
        out << header.str();
        // Vertices go first because the header declares them first.
        vertexData.copyTo(out);
        faceData.copyTo(out);
        out.flush();
    }

private:
    void piece(const ElementRow& e, const MeshVertex* v, int vertexCount, const std::uint32_t* triangles,
               int triangleCount, const TriangleShape* shapes) override
    {
        // Checked before anything is appended. Indices are written as signed 32-bit ints, so the
        // file's vertices are held to 2147483647 over all its times.
        if (vertices + static_cast<unsigned long long>(vertexCount) > 0x7FFFFFFFull) {
            throw support::OutputError(
                "the PLY file would hold more vertices than its int indices can count");
        }
        // Triangle indices count from the axis's first vertex, and later elements may reach back
        // to vertices of earlier ones. The base is therefore set at element 0 only and kept to the
        // axis's end.
        if (e.element == 0) axisFirst = vertices;
        for (int i = 0; i < vertexCount; ++i) {
            // The shift is added in double and narrowed once. Normals are directions and take no
            // shift.
            float record[6] = {static_cast<float>(v[i].position[0] + offset),
                               v[i].position[1],
                               v[i].position[2],
                               v[i].normal[0],
                               v[i].normal[1],
                               v[i].normal[2]};
            vertexData.append(record, sizeof record);
        }
        // The element's identity, then the face's corners, area and light.
        unsigned char face[faceBytes + lightBytes];
        // The length of the corner list. The fields that are alike for the whole element are
        // filled in once here; the loop below overwrites only corners, area and light.
        face[0] = 3;
        const int ids[3] = {e.plant, e.axis, e.parent};
        // memcpy is used because the packed fields fall on odd offsets such as 13, where an int
        // could not be stored directly.
        std::memcpy(face + 13, ids, sizeof ids);
        face[25] = static_cast<unsigned char>(kindCode(e.kind));
        const int more[2] = {e.rank, e.element};
        std::memcpy(face + 26, more, sizeof more);
        const float time = static_cast<float>(e.time);
        std::memcpy(face + 34, &time, 4);
        // Taken once per element, not per face: each call moves the cursor on and throws if the
        // element is not the one lit next.
        const ElementLight* lit = light.on() ? &light.take(e) : nullptr;
        // Equal counts keep the face index below within this element's share of the light arrays;
        // one face too many would read the next element's light.
        if (lit != nullptr && lit->faces != triangleCount) {
            throw std::logic_error("the PLY writer meshes " + std::to_string(triangleCount) +
                                   " faces where the light pass lit " + std::to_string(lit->faces));
        }
        for (int t = 0; t < triangleCount; ++t) {
            int corners[3];
            // With axisFirst 100, the axis's triangle 0, 4, 5 is written as 100, 104, 105.
            for (int c = 0; c < 3; ++c) corners[c] = static_cast<int>(axisFirst + triangles[3 * t + c]);
            std::memcpy(face + 1, corners, sizeof corners);
            const float area = static_cast<float>(shapes[t].area);
            std::memcpy(face + 38, &area, 4);
            if (lit != nullptr) {
                const light::FaceLight& f = light.faces();
                // The light arrays run over all faces of the time, so an element whose first face
                // is 30 finds its face 2 at 32.
                const std::size_t k = lit->firstFace + static_cast<std::size_t>(t);
                const float values[4] = {static_cast<float>(f.direct[k]), static_cast<float>(f.diffuse[k]),
                                         static_cast<float>(f.total(k)), static_cast<float>(f.absorbed[k])};
                std::memcpy(face + faceBytes, values, sizeof values);
            }
            // 42 bytes a face without light, 58 with it.
            faceData.append(face, faceBytes + (lit != nullptr ? lightBytes : 0));
        }
        // Raised only after the piece is written, so that at the next axis's element 0 the count
        // is the index of its first vertex.
        vertices += static_cast<unsigned long long>(vertexCount);
        faces += static_cast<unsigned long long>(triangleCount);
    }

    RunContext context;
    std::ostream& out;
    support::ScratchFile vertexData;
    support::ScratchFile faceData;
    double offset = 0.0;
    unsigned long long vertices = 0;
    // Index in the whole file of the current axis's first vertex.
    unsigned long long axisFirst = 0;
    unsigned long long faces = 0;
};

}  // namespace

std::unique_ptr<OutputWriter> makePly(const RunContext& context, std::ostream& out)
{
    return std::make_unique<PlyWriter>(context, out);
}

}  // namespace grow
