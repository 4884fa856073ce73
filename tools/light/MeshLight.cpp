// Tracing a mesh's scenes and gathering their light per triangle of the mesh.
#include "tools/light/MeshLight.h"

#include "support/NumberText.h"

namespace lighttool {

// Puts the light settings into words and traces a mesh under them. lightMesh computes the triangle
// areas first, since planScenes needs them, then traces scene after scene and copies the results
// back to the mesh's own triangle numbers. A scene that is refused ends the whole run with a
// SceneError.
std::string lightDescription(const light::LightSettings& s)
{
    using support::doubleText;
    std::string text;
    if (s.sun) {
        text = "the sun at " + doubleText(s.sun->elevation) + " degrees elevation, azimuth " +
               doubleText(s.sun->azimuth);
        if (s.place) {
            text += " (latitude " + doubleText(s.place->latitude) + ", day " + doubleText(s.place->day) +
                    ", hour " + doubleText(s.place->hour) + ")";
        }
        text += ", direct share " + doubleText(s.directShare) + "; ";
    } else {
        text = "no sun; ";
    }
    text += std::string("the ") + light::radianceName(s.radiance) + " sky in " +
            std::to_string(s.skyDirections) + " directions; " + std::to_string(s.scatteringOrders) +
            " orders of scattering";
    if (s.scatteringOrders > 0) {
        text += " off leaves of reflectance " + doubleText(s.optics.reflectance) + " and transmittance " +
                doubleText(s.optics.transmittance);
    }
    return text + "; seed " + std::to_string(s.seed);
}

MeshLight lightMesh(const PlyMesh& mesh, const PlotChoice& choice, const light::LightSettings& settings)
{
    MeshLight out;
    out.periodic = !choice.lone;
    out.areas = light::faceAreas(mesh.view());
    out.plan = planScenes(mesh, out.areas, choice);
    const std::size_t n = mesh.triangleCount();
    // Zeros stay for the triangles that no scene lists.
    out.faces.direct.assign(n, 0.0);
    out.faces.diffuse.assign(n, 0.0);
    out.faces.absorbed.assign(n, 0.0);
    const light::Illumination illumination = settings.illumination();
    for (const Scene& scene : out.plan.scenes) {
        light::TraceOptions options = settings.traceOptions(scene.plot);
        // Set after traceOptions, so that the plot choice decides and not the settings.
        options.periodic = out.periodic;
        SceneLight lit;
        light::LightResult result;
        // Both building the tracer and tracing may throw. The result is declared outside because
        // it outlives the tracer.
        try {
            const light::Tracer tracer(scene.view(), options);
            result = tracer.trace(illumination);
            lit.rayDensity = tracer.rayDensity();
        } catch (const light::LightError& e) {
            const std::string where = scene.time ? "time " + support::doubleText(*scene.time) + ": " : "";
            throw SceneError(where + inMeshNumbers(e.what(), scene, mesh), false);
        }
        // Index k counts within the scene, f within the mesh: with scene.faces holding 4 and 9,
        // the result at k = 1 goes to triangle 9.
        for (std::size_t k = 0; k < scene.faces.size(); ++k) {
            const std::size_t f = scene.faces[k];
            out.faces.direct[f] = result.faces.direct[k];
            out.faces.diffuse[f] = result.faces.diffuse[k];
            out.faces.absorbed[f] = result.faces.absorbed[k];
        }
        lit.canopy = result.canopy;
        lit.organs = light::organLight(scene.ids, scene.areas, result.faces, scene.plot.area());
        // Pushed in the plan's order, so scenes[i] belongs to plan.scenes[i].
        out.scenes.push_back(std::move(lit));
    }
    return out;
}

}  // namespace lighttool
