// The axes of one plant laid out from its description: who carries whom, when each starts.
#ifndef PEMLO_GROW_PLANT_PLAN_H
#define PEMLO_GROW_PLANT_PLAN_H

#include <string>
#include <vector>

#include "plant/PlantDescription.h"

namespace grow {

enum class AxisKind { mainStem, tiller, leaf };

// "main stem", "tiller", "leaf"
const char* axisKindName(AxisKind kind);

// One axis of the plant, independent of the clock.
struct AxisPlan {
    AxisKind kind;
    int category;
    double budDate;         // the axis starts here; its elements follow at elementInterval
    int parent;             // index in the plan of the carrying axis, -1 for the main stem
    int parentElement;      // the carrying axis's element the axis grows from
    bool fromElementBase;   // at that element's base (tillers) or tip (leaves)
    int phytomer;           // which phytomer of the parent carries it (for people reading the output)
    double azimuth;         // radians, the horizontal direction the axis leans toward
    double insertionAngle;  // radians from the carrying axis; the host's own value for query 78
    int elementCount;       // elements of the grown axis
    // The host's length of each element. A leaf's elements are all one length
    // (the plug-in measures its position along the leaf in element lengths);
    // a stem's follow its internodes by rank.
    std::vector<double> elementLengths;
    double upturn;           // radians each element turns back toward the vertical (tillers)
    double elementInterval;  // time from one element to the next
    double diameter;         // at the widest, for a leaf its blade width
};

// The axes in an order where every axis comes after the one carrying it.
std::vector<AxisPlan> planPlant(const plant::PlantDescription& plant);

// Diameter of element `index` of an axis before any plug-in changes it. A leaf's
// blade narrows toward its base and its tip.
double hostDiameter(const AxisPlan& axis, int index);

// The length of the grown axis: its elements' lengths added up.
double axisLength(const AxisPlan& axis);

// How many elements the axis has at `time` (0 before its bud date).
int elementsAt(const AxisPlan& axis, double time);

// "main stem", "tiller 2", "leaf 3 on tiller 1" and the like, for summaries.
std::string describeAxis(const std::vector<AxisPlan>& plan, int axis);

}  // namespace grow

#endif
