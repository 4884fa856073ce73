// Out-of-line work the benchmark handlers call, so that no side can fold it away.
#ifndef PEMLO_BENCH_BODIES_H
#define PEMLO_BENCH_BODIES_H

#include "framework/messages.h"

// The record every dispatch benchmark sends: the bodies count into it.
struct DispatchRecord : Felkan::paramMsg {
    long hitsA = 0;
    long hitsB = 0;
};

// The two handler bodies; subscribers of the two classes call one each.
void dispatchBodyA(Felkan::paramMsg* param);
void dispatchBodyB(Felkan::paramMsg* param);

// What the host itself would do with an answer it already knew: write it into
// the record. The floors of the size and axis-query notifications.
void writeElemSize(paramElemSize* record, double value);
void writeAxisValue(paramAxeRef* record, float value);

// The arithmetic of one element position without any host call: the frame's
// orientation (a row-major 4x4, columns main, normal, third) turned by the bend
// about the horizontal normal of its main direction, then by the twist about
// the bent main direction, each rotation from one sincosf; the translation
// stays. The position's second floor.
void turnFrameArithmetic(float frame[16], float bending, float torsion);

#endif
