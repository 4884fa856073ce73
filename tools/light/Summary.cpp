// Printing what was lit and how much light each scene and plant took.
#include "tools/light/Summary.h"

#include <cstdio>
#include <ostream>

#include "support/NumberText.h"
#include "support/QuotedInput.h"

namespace lighttool {

namespace {

// Prints the report of a finished lighting run as plain text. writeSummary writes the mesh and
// light lines first, then hands each planned scene, with the light result at the same index, to
// writeScene, and ends with the triangles that have no area. writeScene prints a scene's light
// balance and then a table with a row per plant. The code works nothing out again: it formats
// numbers the tracing left in MeshLight.
const char* formatName(PlyFormat format)
{
    // No default case, so a compiler that checks enum switches can point out a format added later;
    // the empty text after the switch covers a value outside the three.
    switch (format) {
        case PlyFormat::ascii:
            return "ascii";
        case PlyFormat::binaryLittleEndian:
            return "binary little endian";
        case PlyFormat::binaryBigEndian:
            return "binary big endian";
    }
    return "";
}

// `form` must hold exactly one conversion for a double; "%.4f" with 0.25 gives "0.2500". Text past
// 63 characters is cut.
std::string fixed(const char* form, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

std::string plotText(const light::Plot& p)
{
    using support::doubleText;
    return doubleText(p.x0) + " " + doubleText(p.y0) + " to " + doubleText(p.x1) + " " + doubleText(p.y1) +
           ", ground " + doubleText(p.ground);
}

void writeScene(std::ostream& out, const Scene& scene, const SceneLight& lit, bool periodic, bool scattering)
{
    const light::CanopyLight& c = lit.canopy;
    out << (scene.time ? "time " + support::doubleText(*scene.time) : std::string("the mesh")) << ": "
        << scene.faces.size() << " faces on the plot " << plotText(scene.plot) << " (" << scene.plotOrigin
        << ", " << (periodic ? "periodic" : "alone on open ground") << "); " << c.rays << " rays, "
        << fixed("%.6g", lit.rayDensity) << " per unit area and direction\n";
    out << "  of the light entering the plot: intercepted " << fixed("%.4f", c.intercepted) << " (direct "
        << fixed("%.4f", c.interceptedDirect) << ", diffuse " << fixed("%.4f", c.interceptedDiffuse)
        << "), ground " << fixed("%.4f", c.ground);
    if (scattering) {
        out << "; with scattering absorbed " << fixed("%.4f", c.absorbed) << ", escaped "
            << fixed("%.4f", c.escaped) << ", ground " << fixed("%.4f", c.groundTotal) << ", untraced "
            << fixed("%.4f", c.untraced);
    } else {
        out << "; absorbed " << fixed("%.4f", c.absorbed);
    }
    out << "\n";
    // The widths 8, 12, 12, 14 and 12 are repeated in the row format below; change both together
    // or the columns drift apart.
    char line[160];
    std::snprintf(line, sizeof line, "  %8s %12s %12s %14s %12s\n", "plant", "area", "intercepted",
                  "per unit area", "absorbed");
    out << line;
    const double plotArea = scene.plot.area();
    for (const light::OrganLight& p : lit.organs.plants) {
        std::snprintf(line, sizeof line, "  %8d %12.6g %12.4f %14.4f %12.4f\n", p.plant, p.area,
                      p.intercepted, p.meanIrradiance(plotArea), p.absorbed);
        out << line;
    }
}

}  // namespace

void writeSummary(std::ostream& out, const std::string& name, const PlyMesh& mesh,
                  const light::LightSettings& settings, const MeshLight& light)
{
    out << "pemlo-light: " << support::quotedInput(name, 256) << ", " << formatName(mesh.format) << ": "
        << mesh.triangleCount() << " faces";
    // Printed only where faces were cut into triangles: 20 triangles from 10 faces read "20 faces
    // (triangles of its 10 faces)".
    if (mesh.fileFaces != mesh.triangleCount()) out << " (triangles of its " << mesh.fileFaces << " faces)";
    out << " on " << mesh.vertexCount() << " vertices, in " << light.plan.scenes.size()
        << (light.plan.scenes.size() == 1 ? " scene\n" : " scenes\n");
    out << "light: " << lightDescription(settings) << "\n";
    out << "fractions of the light entering each plot; per unit area: of the horizontal irradiance above the "
           "canopy\n";
    // Scenes and their results are paired by index, so `light.scenes` needs an entry for each
    // planned scene, in the same order.
    for (std::size_t s = 0; s < light.plan.scenes.size(); ++s)
        writeScene(out, light.plan.scenes[s], light.scenes[s], light.periodic, settings.scatteringOrders > 0);
    if (light.plan.withoutArea > 0) {
        out << light.plan.withoutArea << (light.plan.withoutArea == 1 ? " face has" : " faces have")
            << " no area (corners on one line): no light falls on them\n";
    }
}

}  // namespace lighttool
