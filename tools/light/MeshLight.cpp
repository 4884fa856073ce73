// Tracing a mesh's scenes and gathering their light per triangle of the mesh.
#include "tools/light/MeshLight.h"

#include "support/NumberText.h"

namespace lighttool {

const char* radianceName(light::Radiance radiance)
{
    return radiance == light::Radiance::uniform ? "uniform" : "overcast";
}

light::Illumination LightSettings::illumination() const
{
    light::Illumination i;
    i.sky = light::skyDirections(skyDirections, radiance);
    if (sun) {
        i.sun = light::sunFromAngles(sun->elevation, sun->azimuth);
        i.directShare = directShare;
    } else {
        i.directShare = 0.0;
    }
    return i;
}

std::string LightSettings::description() const
{
    using support::doubleText;
    std::string text;
    if (sun) {
        text = "the sun at " + doubleText(sun->elevation) + " degrees elevation, azimuth " +
               doubleText(sun->azimuth);
        if (place) {
            text += " (latitude " + doubleText(place->latitude) + ", day " + doubleText(place->day) +
                    ", hour " + doubleText(place->hour) + ")";
        }
        text += ", direct share " + doubleText(directShare) + "; ";
    } else {
        text = "no sun; ";
    }
    text += std::string("the ") + radianceName(radiance) + " sky in " + std::to_string(skyDirections) +
            " directions; " + std::to_string(scatteringOrders) + " orders of scattering; seed " +
            std::to_string(seed);
    return text;
}

MeshLight lightMesh(const PlyMesh& mesh, const PlotChoice& choice, const LightSettings& settings)
{
    MeshLight out;
    out.periodic = !choice.lone;
    out.areas = light::faceAreas(mesh.view());
    out.plan = planScenes(mesh, out.areas, choice);
    const std::size_t n = mesh.triangleCount();
    out.faces.direct.assign(n, 0.0);
    out.faces.diffuse.assign(n, 0.0);
    out.faces.absorbed.assign(n, 0.0);
    const light::Illumination illumination = settings.illumination();
    for (const Scene& scene : out.plan.scenes) {
        light::TraceOptions options;
        options.plot = scene.plot;
        options.periodic = out.periodic;
        options.rayDensity = settings.rayDensity;
        options.scatteringOrders = settings.scatteringOrders;
        options.seed = settings.seed;
        options.threads = settings.threads;
        SceneLight lit;
        light::LightResult result;
        try {
            const light::Tracer tracer(scene.view(), options);
            result = tracer.trace(illumination);
            lit.rayDensity = tracer.rayDensity();
        } catch (const light::LightError& e) {
            const std::string where = scene.time ? "time " + support::doubleText(*scene.time) + ": " : "";
            throw SceneError(where + inMeshNumbers(e.what(), scene, mesh), false);
        }
        for (std::size_t k = 0; k < scene.faces.size(); ++k) {
            const std::size_t f = scene.faces[k];
            out.faces.direct[f] = result.faces.direct[k];
            out.faces.diffuse[f] = result.faces.diffuse[k];
            out.faces.absorbed[f] = result.faces.absorbed[k];
        }
        lit.canopy = result.canopy;
        lit.organs = light::organLight(scene.ids, scene.areas, result.faces, scene.plot.area());
        out.scenes.push_back(std::move(lit));
    }
    return out;
}

}  // namespace lighttool
