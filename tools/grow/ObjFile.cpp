// The Wavefront OBJ file and its material library, streamed axis by axis.
#include <ostream>

#include "tools/grow/Mesh.h"
#include "tools/grow/MeshWriter.h"
#include "tools/grow/TextOut.h"
#include "tools/grow/Writers.h"

namespace grow {

namespace {

// Writes the stand as one OBJ text and its materials as a second one. The heading goes out on
// construction, each time sets its shift along x, and each piece is written as it arrives, with
// finish called last to add the material library. One vertex counter runs through the whole file,
// and the number at which the current axis began turns the mesher's axis-wide indices into
// file-wide ones. Groups and library take their material names from the same colour table, so they
// match.
void writeMaterials(std::ostream& out)
{
    TextOut text(out);
    text << "# Materials of pemlo-grow's plant, one per kind of axis\n";
    for (int k = 0; k < axisKindCount; ++k) {
        const KindColour& c = kindColour(kindAt(k));
        text << "newmtl " << c.name << "\nKd " << c.rgb[0] << ' ' << c.rgb[1] << ' ' << c.rgb[2]
             << "\nKa 0 0 0\nd 1\n\n";
    }
}

class ObjWriter : public MeshWriter {
public:
    ObjWriter(const RunContext& context_, std::ostream& obj, std::ostream& materials_)
        : MeshWriter(VertexSharing::perAxis, TriangleShapes::none, nullptr),
          context(context_),
          out(obj),
          materials(materials_)
    {
        if (context.times.size() == 1) {
            out << "# pemlo-grow: the stand at time " << timeLabel(context.times[0]) << ", z up";
        } else {
            out << "# pemlo-grow: the stand at each time, z up, the times side by side along x "
                << context.timeSpacing << " apart";
        }
        out << "\n# one group per axis and time; its faces in element order: 2 per leaf element (1 for the "
               "last), "
            << 2 * tubeSides << " per stem or tiller element\nmtllib " << context.materialFile << "\n";
    }

    void beginMesh(double, int timeIndex) override
    {
        // Time 0 stays in place; with a spacing of 1.5, time 2 is moved by 3.
        offset = static_cast<double>(timeIndex) * context.timeSpacing;
    }

    void finish() override
    {
        out.flush();
        writeMaterials(materials);
    }

private:
    void piece(const ElementRow& e, const MeshVertex* vertices, int vertexCount,
               const std::uint32_t* triangles, int triangleCount, const TriangleShape*) override
    {
        // Element 0 opens the group, so it has to be the first piece of its axis. If the axis's
        // first vertex were not noted here, its faces would point into the axis before: after 7
        // vertices the next axis starts at 8.
        if (e.element == 0) {
            out << "g t=" << timeLabel(e.time) << "/plant=" << e.plant << "/axis=" << e.axis << "/parent=";
            if (e.parent < 0) {
                out << "none";
            } else {
                out << e.parent;
            }
            out << "/kind=" << int(kindCode(e.kind)) << "/rank=" << e.rank << "\nusemtl "
                << kindColour(e.kind).name << '\n';
            axisFirst = next;
        }
        for (int v = 0; v < vertexCount; ++v) {
            const float* p = vertices[v].position;
            // The shift is added in double and rounded once to single. Normals need no shift, as
            // moving a shape does not turn it.
            out << "v " << static_cast<float>(p[0] + offset) << ' ' << p[1] << ' ' << p[2] << '\n';
        }
        // One normal per vertex in the same order, so that position n and normal n belong together
        // throughout the file.
        for (int v = 0; v < vertexCount; ++v) {
            const float* n = vertices[v].normal;
            out << "vn " << n[0] << ' ' << n[1] << ' ' << n[2] << '\n';
        }
        for (int t = 0; t < triangleCount; ++t) {
            out << 'f';
            // A face can name vertices that the next piece writes: the first element of a longer
            // leaf writes vertices 1 and 2 and the faces 1 2 4 and 1 4 3.
            for (int c = 0; c < 3; ++c) out.indexPair(axisFirst + triangles[3 * t + c]);
            out << '\n';
        }
        next += static_cast<unsigned long long>(vertexCount);
    }

    RunContext context;
    TextOut out;
    // Held by reference and written only in finish, so the stream must outlive the writer.
    std::ostream& materials;
    double offset = 0.0;
    unsigned long long next = 1;  // OBJ counts vertices from 1, across the whole file
    unsigned long long axisFirst = 1;
};

}  // namespace

const KindColour& kindColour(AxisKind kind)
{
    // The rows must stand in the order of kindIndex, which picks them without a range check.
    static const KindColour colours[axisKindCount] = {
        {"main_stem", {0.55f, 0.38f, 0.18f}},
        {"tiller", {0.80f, 0.55f, 0.16f}},
        {"leaf", {0.27f, 0.56f, 0.22f}},
    };
    return colours[kindIndex(kind)];
}

std::unique_ptr<OutputWriter> makeObj(const RunContext& context, std::ostream& obj, std::ostream& materials)
{
    return std::make_unique<ObjWriter>(context, obj, materials);
}

}  // namespace grow
