// The PLY file, binary little endian: vertex and face data kept in scratch files until the counts for the
// header are known.
#include <cstring>
#include <ostream>
#include <sstream>

#include "support/OutputSet.h"
#include "support/ScratchFile.h"
#include "tools/grow/Mesh.h"
#include "tools/grow/Writers.h"

namespace grow {

namespace {

// Turns the axes of a run into one binary PLY file. Rows go to the mesher, which hands each
// finished axis back through piece; piece appends packed records to two scratch files and counts
// them. Only finish knows the totals, so it writes the header first and then copies the vertices
// and the faces behind it. Records are copied byte for byte from memory, so the sizes checked here
// and the machine's byte order must match what the header declares.
static_assert(sizeof(float) == 4 && sizeof(int) == 4, "PLY float and int are 4 bytes");

class PlyWriter : public OutputWriter, private MeshPieces {
public:
    PlyWriter(const RunContext& context_, std::ostream& out_)
        : context(context_),
          out(out_),
          mesher(VertexSharing::perAxis),
          vertexData(context_.scratchFolder),
          faceData(context_.scratchFolder)
    {
    }

    void beginTime(double, int timeIndex) override
    {
        // Each time is shifted along x by its index: with a spacing of 50, the third time (index
        // 2) stands at 100.
        offset = static_cast<double>(timeIndex) * context.timeSpacing;
    }
    void axis(const AxisRow&) override { mesher.axis(); }
    void element(const ElementRow& e) override { mesher.element(e); }
    void endAxis(const AxisRow& a) override { mesher.endAxis(a, *this); }

    void finish() override
    {
        // The property lines must keep the order and types of the records packed in piece, because
        // a reader finds binary fields by this list alone.
        std::ostringstream header;
        header << "ply\nformat binary_little_endian 1.0\n";
        if (context.times.size() == 1) {
            header << "comment pemlo-grow: the stand at time " << timeLabel(context.times[0]) << ", z up\n";
        } else {
            header << "comment pemlo-grow: the stand at each time, z up, the times side by side along x "
                   << context.timeSpacing << " apart\n";
        }
        header
            << "comment parent -1: a main stem; kind 0 main stem, 1 tiller, 2 leaf; rank: a leaf's number on "
               "its carrier from 1, else 0\n"
            << "comment area: the face's one-sided area in the length unit squared\n"
            << "element vertex " << vertices << "\nproperty float x\nproperty float y\nproperty float z\n"
            << "property float nx\nproperty float ny\nproperty float nz\n"
            << "element face " << faces << "\nproperty list uchar int vertex_indices\n"
            << "property int plant\nproperty int axis\nproperty int parent\nproperty uchar kind\n"
            << "property int rank\nproperty int element\nproperty float time\nproperty float "
               "area\nend_header\n";
        out << header.str();
        // PLY data follows the order of the element declarations, so vertices go before faces.
        vertexData.copyTo(out);
        faceData.copyTo(out);
        out.flush();
    }

private:
    void piece(const ElementRow& e, const MeshVertex* v, int vertexCount, const std::uint32_t* triangles,
               int triangleCount, const TriangleShape* shapes) override
    {
        // Tested before anything is appended. With at most 2147483647 vertices the highest index
        // is 2147483646, so the cast to int below cannot overflow.
        if (vertices + static_cast<unsigned long long>(vertexCount) > 0x7FFFFFFFull) {
            throw support::OutputError(
                "the PLY file would hold more vertices than its int indices can count");
        }
        // Triangle indices count from the first vertex of the axis, not of the piece, so the base
        // is set at element 0 and kept for the later pieces of that axis.
        if (e.element == 0) axisFirst = vertices;
        for (int i = 0; i < vertexCount; ++i) {
            // The offset is added in double and narrowed once. Six floats make the 24 bytes of one
            // vertex.
            float record[6] = {static_cast<float>(v[i].position[0] + offset),
                               v[i].position[1],
                               v[i].position[2],
                               v[i].normal[0],
                               v[i].normal[1],
                               v[i].normal[2]};
            vertexData.append(record, sizeof record);
        }
        // A face takes 42 bytes without padding: corner count at 0, corners at 1, plant, axis and
        // parent at 13, kind at 25, rank and element at 26, time at 34, area at 38. Most fields
        // are unaligned, hence memcpy.
        unsigned char face[42];
        face[0] = 3;
        const int ids[3] = {e.plant, e.axis, e.parent};
        std::memcpy(face + 13, ids, sizeof ids);
        face[25] = static_cast<unsigned char>(kindCode(e.kind));
        const int more[2] = {e.rank, e.element};
        std::memcpy(face + 26, more, sizeof more);
        const float time = static_cast<float>(e.time);
        std::memcpy(face + 34, &time, 4);
        // Only the corners and the area differ between the triangles of a piece; the other bytes
        // stay as filled in above.
        for (int t = 0; t < triangleCount; ++t) {
            int corners[3];
            for (int c = 0; c < 3; ++c) corners[c] = static_cast<int>(axisFirst + triangles[3 * t + c]);
            std::memcpy(face + 1, corners, sizeof corners);
            const float area = static_cast<float>(shapes[t].area);
            std::memcpy(face + 38, &area, 4);
            faceData.append(face, sizeof face);
        }
        // Raised after the records are written, so axisFirst above sees the count before this
        // piece.
        vertices += static_cast<unsigned long long>(vertexCount);
        faces += static_cast<unsigned long long>(triangleCount);
    }

    RunContext context;
    std::ostream& out;
    AxisMesher mesher;
    support::ScratchFile vertexData;
    support::ScratchFile faceData;
    double offset = 0.0;
    unsigned long long vertices = 0;
    unsigned long long axisFirst = 0;
    unsigned long long faces = 0;
};

}  // namespace

std::unique_ptr<OutputWriter> makePly(const RunContext& context, std::ostream& out)
{
    return std::make_unique<PlyWriter>(context, out);
}

}  // namespace grow
