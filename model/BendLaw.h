// The bending law of one leaf, its tables read once: the fast form of the per-element law,
// model::bendingAngle (model/Laws.h), which the plug-in's computeBending calls.
//
// bendingAngle looks the tables up for every element although all elements of a
// grown leaf share one age, one element length and one axis length. Here the
// tables' values at the age are taken once and the zone's ends and the two angles
// once per leaf, with the same operations in the same order and precision, so that
// each element's angle is the plug-in's to the bit (tests/fit/bend_law_kernel_test.cpp
// holds this over random and special values; bendingAngle stays the reference).
#ifndef PEMLO_MODEL_BEND_LAW_H
#define PEMLO_MODEL_BEND_LAW_H

#include <vector>

namespace model {

// The law's inputs at one age.
struct BendLawAtAge {
    float zoneCenter = 0.0f;  // bendZoneCenter
    float zoneShare = 0.0f;   // bendZoneShare
    float zoneLength = 0.0f;  // the bendZoneLength table at the age, fraction of the axis
    float angle = 0.0f;       // the bendAngle table at the age, radians
};

// One leaf's law for elements of length `elementLength` on an axis `axisLength` long.
struct LeafBend {
    float zoneStart = 0.0f;  // elements starting at or before it do not bend
    float zoneEnd = 0.0f;    // elements starting after it, beyond the zone
    float inZone = 0.0f;     // angle of an element in the zone
    float beyond = 0.0f;     // angle of an element beyond the zone

    float at(float position) const
    {
        if (zoneStart >= position) return 0.0f;
        if (zoneEnd >= position) return inZone;
        return beyond;
    }
};

// The angle of the element starting at `position` is leafBend(...).at(position): the plug-in's
// computeBending.
LeafBend leafBend(const BendLawAtAge& law, float elementLength, float axisLength);

// The angles of the `elements` elements of a grown leaf of length `length`, cut
// as the host cuts it: every element of one length, element i at i lengths from
// the base, the axis `elements` lengths long.
void leafBends(const BendLawAtAge& law, int elements, double length, std::vector<float>& angles);

}  // namespace model

#endif
