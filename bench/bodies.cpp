// Out-of-line work the benchmark handlers call; built apart and without
// link-time optimisation so that every call stays a real call.
#include "bench/bodies.h"

void dispatchBodyA(Felkan::paramMsg* param) { static_cast<DispatchRecord*>(param)->hitsA += 1; }

void dispatchBodyB(Felkan::paramMsg* param) { static_cast<DispatchRecord*>(param)->hitsB += 1; }

void writeElemSize(paramElemSize* record, double value) { record->value = value; }

void writeAxisValue(paramAxeRef* record, float value) { record->value = value; }
