// The bending and torsion laws: the angle by which one leaf element turns, from its place on the axis and the
// axis age.
#ifndef PEMLO_MODEL_LAWS_H
#define PEMLO_MODEL_LAWS_H

#include "model/Table.h"

namespace model {

// Where an element lies on its axis, in the host's length unit: `s` from the
// axis base to the element's start, `l` its length, `L` the axis length.
struct ElementPlace {
    float s;
    float l;
    float L;
};

// What the bending law reads. The tables are read at the axis age.
struct BendingLaw {
    const Pemloparameter& angle;       // total bending angle, radians
    const Pemloparameter& zoneLength;  // zone length, fraction of the axis length
    float zoneCenter;                  // fraction of the axis length
    float zoneShare;                   // share of the angle spent inside the zone
};

// What the torsion law reads.
struct TorsionLaw {
    const Pemloparameter& angle;  // total torsion angle, radians
    float start;                  // fraction of the axis length where torsion starts
    float peak;                   // fraction of the axis length where it is greatest
};

// Cases the formulas leave open, and what the laws return there. Everywhere
// else the written formula stands, a reversed sign or a NaN included, since
// ordered comparisons let a NaN through to it.
// - Bending beyond the zone divides by L - zoneEnd, and torsion by L - e (in k)
//   and by L - m (falling side). Each can be 0 or negative only for a position
//   beyond the tip: the angle is then 0, as if the axis ended there.
// Both throw std::out_of_range when a table they read is empty.
float bendingAngle(const BendingLaw& law, const ElementPlace& at, float age);
float torsionAngle(const TorsionLaw& law, const ElementPlace& at, float age);

}  // namespace model

#endif
