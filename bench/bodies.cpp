// Out-of-line work the benchmark handlers call; built apart and without
// link-time optimisation so that every call stays a real call.
#include "bench/bodies.h"

#include <cmath>

void dispatchBodyA(Felkan::paramMsg* param)
{
    static_cast<DispatchRecord*>(param)->hitsA += 1;
}

void dispatchBodyB(Felkan::paramMsg* param)
{
    static_cast<DispatchRecord*>(param)->hitsB += 1;
}

void writeElemSize(paramElemSize* record, double value)
{
    record->value = value;
}

void writeAxisValue(paramAxeRef* record, float value)
{
    record->value = value;
}

namespace {

// out = R(axis, angle) x the 3x3 orientation in `frame`, axis of unit length.
void rotateOrientation(float frame[16], const float axis[3], float angle)
{
    float s;
    float c;
    sincosf(angle, &s, &c);
    const float t = 1.0f - c;
    const float x = axis[0];
    const float y = axis[1];
    const float z = axis[2];
    const float r[9] = {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
                        t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
                        t * x * z - s * y, t * y * z + s * x, t * z * z + c};
    float o[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            o[3 * i + j] = r[3 * i] * frame[j] + r[3 * i + 1] * frame[4 + j] + r[3 * i + 2] * frame[8 + j];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) frame[4 * i + j] = o[3 * i + j];
    }
}

}  // namespace

void turnFrameArithmetic(float frame[16], float bending, float torsion)
{
    // main x (0, 0, -1) = (-my, mx, 0), normalised.
    const float mx = frame[0];
    const float my = frame[4];
    const float h = std::sqrt(mx * mx + my * my);
    const float normal[3] = {-my / h, mx / h, 0.0f};
    rotateOrientation(frame, normal, bending);
    const float main[3] = {frame[0], frame[4], frame[8]};
    rotateOrientation(frame, main, torsion);
}
