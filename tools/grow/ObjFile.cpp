// The Wavefront OBJ file and its material library.
#include <iomanip>
#include <locale>
#include <ostream>

#include "tools/grow/Mesh.h"
#include "tools/grow/Writers.h"

namespace grow {

const KindColour& kindColour(AxisKind kind)
{
    static const KindColour colours[axisKindCount] = {
        {"main_stem", {0.55f, 0.38f, 0.18f}},
        {"tiller", {0.80f, 0.55f, 0.16f}},
        {"leaf", {0.27f, 0.56f, 0.22f}},
    };
    return colours[kindIndex(kind)];
}

void writeObjMaterials(std::ostream& out)
{
    out.imbue(std::locale::classic());
    out << "# Materials of pemlo-grow's plant, one per kind of axis\n";
    for (int k = 0; k < axisKindCount; ++k) {
        const KindColour& c = kindColour(kindAt(k));
        out << "newmtl " << c.name << "\nKd " << c.rgb[0] << ' ' << c.rgb[1] << ' ' << c.rgb[2] << "\nKa 0 0 0\nd 1\n\n";
    }
}

void writeObj(std::ostream& out, const std::vector<Snapshot>& snapshots, const std::string& materialFile)
{
    out.imbue(std::locale::classic());
    out << std::setprecision(9);
    out << "# pemlo-grow: the plant at each time, z up\nmtllib " << materialFile << "\n";
    std::size_t base = 1;  // OBJ counts vertices from 1, across the whole file
    for (const Snapshot& s : snapshots) {
        out << "g time_" << timeLabel(s.time) << "\n";
        const std::vector<Mesh> meshes = buildMeshes(s);
        for (int k = 0; k < axisKindCount; ++k) {
            const Mesh& m = meshes[k];
            if (m.triangleCount() == 0) continue;
            out << "usemtl " << kindColour(kindAt(k)).name << "\n";
            for (std::size_t v = 0; v < m.vertexCount(); ++v) {
                out << "v " << m.positions[3 * v] << ' ' << m.positions[3 * v + 1] << ' ' << m.positions[3 * v + 2]
                    << "\n";
            }
            for (std::size_t v = 0; v < m.vertexCount(); ++v) {
                out << "vn " << m.normals[3 * v] << ' ' << m.normals[3 * v + 1] << ' ' << m.normals[3 * v + 2] << "\n";
            }
            for (std::size_t t = 0; t < m.triangleCount(); ++t) {
                out << 'f';
                for (int c = 0; c < 3; ++c) {
                    const std::size_t i = base + m.triangles[3 * t + c];
                    out << ' ' << i << "//" << i;
                }
                out << "\n";
            }
            base += m.vertexCount();
        }
    }
}

}  // namespace grow
