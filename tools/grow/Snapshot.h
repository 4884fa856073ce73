// The grown plant at one clock time, as the outputs read it.
#ifndef PEMLO_GROW_SNAPSHOT_H
#define PEMLO_GROW_SNAPSHOT_H

#include <cstddef>
#include <vector>

#include "host/Vector3.h"
#include "tools/grow/GrowthPass.h"

namespace grow {

// An element's frame as placed: its base and its three directions.
struct ElementFrame {
    Felkan::Vector3 position;
    Felkan::Vector3 main;
    Felkan::Vector3 normal;
    Felkan::Vector3 third;  // main x normal, the face of a leaf blade
};

struct ElementRecord {
    int plant;
    int axis;                 // index in the plan
    int index;
    float internodeAge;
    double length;            // as the element took them
    double diameter;
    double hostLength;        // as the host sent them
    double hostDiameter;
    ElementFrame frame;
    Felkan::Vector3 tip;
    double bending;           // radians, recovered from the frames before and after
    double torsion;
};

struct AxisRecord {
    int plant;
    int axis;                 // index in the plan
    AxisKind kind;
    int category;
    float age;
    int elements;
    float answers[axisQueryCount];
    bool answered[axisQueryCount];
    Felkan::Vector3 startMain;   // the frame the host gave the first element, before any subscriber
    Felkan::Vector3 startNormal;
    std::size_t firstElement; // its elements in Snapshot::elements
};

struct Snapshot {
    double time = 0.0;
    std::vector<AxisRecord> axes;
    std::vector<ElementRecord> elements;
};

// Sets the scheduler's clock to `time` and records the pass over the stand.
Snapshot growSnapshot(const std::vector<AxisPlan>& plan, const std::vector<PlantSite>& sites, double time,
                      void* owner);

}  // namespace grow

#endif
