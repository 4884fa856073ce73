// The light of every time of a run, traced in a pass of its own before the writers stream, and each writer's
// place in it as they do.
#ifndef PEMLO_GROW_RUN_LIGHT_H
#define PEMLO_GROW_RUN_LIGHT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "light/LightSettings.h"
#include "light/Sky.h"
#include "light/Tracer.h"
#include "tools/grow/ElementSink.h"
#include "tools/grow/GrownRun.h"
#include "tools/grow/StandMesh.h"

namespace grow {

// One element's light: the area-weighted means of its faces' light per unit
// area (fractions of the horizontal irradiance, as light::FaceLight), and
// what it intercepts as a share of the light entering the plot.
struct ElementLight {
    int plant;
    int axis;
    int element;
    std::size_t firstFace;  // in its time's faces
    int faces;
    double area;
    double direct;
    double diffuse;
    double absorbed;
    double interceptedShare;
    double total() const { return direct + diffuse; }
};

struct TimeLight {
    double time = 0.0;
    light::Plot plot;  // in the stand's own coordinates
    StandLight light;
    std::vector<ElementLight> elements;  // in the run's order
    std::size_t faceCount() const { return light.result.faces.direct.size(); }
};

// Every time's light, in the order grown.
class RunLight {
public:
    light::LightSettings settings;
    std::vector<TimeLight> times;

    // The light of `time`; throws std::logic_error for a time not lit.
    const TimeLight& at(double time) const;
};

// The plot a stand of `plants` `spacing` apart stands on at one time: its
// cells (standPlot), the ground at z = 0, or as low as the lowest vertex
// where an organ reaches below it.
light::Plot timePlot(const StandMesh& mesh, int plants, double spacing);

// Grows the run once more into a StandMeshSink and lights each time. The pass
// is deterministic: the writers' pass after it sends the same faces in the
// same order. Throws light::LightError for a scene or option the tracer
// refuses, GeometryError as growRun does.
RunLight lightRun(const Stand& stand, const std::vector<double>& times, void* owner, double spacing,
                  const light::LightSettings& settings);

// The light of one time's mesh, added up per element.
TimeLight lightTime(const StandMesh& mesh, const light::Plot& plot, const light::LightSettings& settings);

// A writer's place in the run's light as it streams: the time's light looked
// up at beginTime (by the time, so that writers made afresh for each time
// find theirs), then each element's in turn, checked against the element the
// writer holds. Throws std::logic_error where the two passes differ.
class LightCursor {
public:
    explicit LightCursor(const RunLight* light_) : light(light_) {}
    bool on() const { return light != nullptr; }

    void beginTime(double time);
    // The next element's light; `e` must be that element.
    const ElementLight& take(const ElementRow& e);
    // After the time's last element: every element was taken.
    void endTime();

    const TimeLight& time() const { return *current; }
    const light::FaceLight& faces() const { return current->light.result.faces; }

private:
    const RunLight* light;
    const TimeLight* current = nullptr;
    std::size_t next = 0;
};

}  // namespace grow

#endif
