// Lighting each time of a run ahead of its writers, and finding an element's light as they stream.
#include "tools/grow/RunLight.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tools/grow/Writers.h"

namespace grow {

namespace {

// Lights a run in a pass of its own, then hands the result out element by element. lightRun grows
// the stand, and lightTime traces each finished mesh and sums its faces into one record per
// element. A LightCursor later walks those records beside a writer: beginTime, one take per
// element, endTime. Both passes must send the same elements in the same order, and a difference
// the cursor finds throws std::logic_error rather than giving an element another's light.
std::string elementName(int plant, int axis, int element)
{
    return "plant " + std::to_string(plant) + " axis " + std::to_string(axis) + " element " +
           std::to_string(element);
}

}  // namespace

const TimeLight& RunLight::at(double time) const
{
    for (const TimeLight& t : times) {
        // Doubles are compared exactly, so callers must pass the very value the run was grown
        // with, not one worked out again.
        if (t.time == time) return t;
    }
    throw std::logic_error("no light was traced for time " + timeLabel(time));
}

light::Plot timePlot(const StandMesh& mesh, int plants, double spacing)
{
    // A mesh without vertices reports 0, which puts the ground at 0 as well.
    return standPlot(plants, spacing, std::min(0.0, mesh.lowestZ()));
}

TimeLight lightTime(const StandMesh& mesh, const light::Plot& plot, const light::LightSettings& settings)
{
    TimeLight t;
    t.time = mesh.time;
    t.plot = plot;
    t.light = lightStand(mesh, settings.traceOptions(plot), settings.illumination());
    const light::FaceLight& faces = t.light.result.faces;
    const double plotArea = plot.area();
    // Faces lie element after element, so adding up the face counts gives each element's first
    // face.
    std::size_t first = 0;
    t.elements.reserve(mesh.elementFaces.size());
    for (const int n : mesh.elementFaces) {
        const light::FaceIds& id = mesh.ids[first];
        ElementLight e{id.plant, id.axis, id.element, first, n, 0.0, 0.0, 0.0, 0.0, 0.0};
        for (std::size_t f = first; f < first + static_cast<std::size_t>(n); ++f) {
            const double area = mesh.areas[f];
            e.area += area;
            // Light per unit area times area gives an amount, which can be added over faces of
            // different sizes.
            e.direct += faces.direct[f] * area;
            e.diffuse += faces.diffuse[f] * area;
            e.absorbed += faces.absorbed[f] * area;
        }
        // Must come before the division below, while the sums are still amounts. Faces of area 2
        // and 1 with direct light 0.5 and 0.2 sum to 1.1: on a plot of 10 that is a share of 0.11,
        // and the mean becomes 1.1 / 3, about 0.37.
        e.interceptedShare = (e.direct + e.diffuse) / plotArea;
        // An element of no area keeps its zero sums instead of dividing 0 by 0.
        if (e.area > 0.0) {
            e.direct /= e.area;
            e.diffuse /= e.area;
            e.absorbed /= e.area;
        }
        t.elements.push_back(e);
        first += static_cast<std::size_t>(n);
    }
    return t;
}

RunLight lightRun(const Stand& stand, const std::vector<double>& times, void* owner, double spacing,
                  const light::LightSettings& settings)
{
    RunLight run;
    run.settings = settings;
    const int plants = static_cast<int>(stand.sites.size());
    StandMeshSink meshes([&](const StandMesh& mesh) {
        // Runs at each endTime, while the sink still holds that time's mesh; the next beginTime
        // clears it.
        run.times.push_back(lightTime(mesh, timePlot(mesh, plants, spacing), settings));
    });
    growRun(stand, times, owner, meshes);
    return run;
}

void LightCursor::beginTime(double time)
{
    // Without light this does nothing, so writers can call it either way.
    if (light == nullptr) return;
    current = &light->at(time);
    next = 0;
}

const ElementLight& LightCursor::take(const ElementRow& e)
{
    if (current == nullptr) throw std::logic_error("an element's light was asked for outside a time");
    // Tested before indexing; this catches a writers' pass that sends too many elements, endTime
    // one that sends too few.
    if (next >= current->elements.size()) {
        throw std::logic_error("the writers' pass sends more elements at time " + timeLabel(current->time) +
                               " than the light pass lit (" + std::to_string(current->elements.size()) +
                               "): " + elementName(e.plant, e.axis, e.element) + " has no light");
    }
    const ElementLight& l = current->elements[next];
    if (l.plant != e.plant || l.axis != e.axis || l.element != e.element) {
        throw std::logic_error("the writers' pass and the light pass differ at time " +
                               timeLabel(current->time) + ": " + elementName(e.plant, e.axis, e.element) +
                               " where the light pass had " + elementName(l.plant, l.axis, l.element));
    }
    ++next;
    return l;
}

void LightCursor::endTime()
{
    if (current == nullptr) return;
    if (next != current->elements.size()) {
        throw std::logic_error("the writers' pass sent " + std::to_string(next) + " elements at time " +
                               timeLabel(current->time) + ", the light pass lit " +
                               std::to_string(current->elements.size()));
    }
    // Makes a take before the next beginTime throw instead of reading the old time.
    current = nullptr;
}

}  // namespace grow
