// The bending and torsion laws: the angle by which one leaf element turns, from its place on the axis and the
// axis age.
#include "model/Laws.h"

namespace model {

// Each look-up and operation in the written order and precision: the results are
// compared bit for bit with the host's records.
float bendingAngle(const BendingLaw& law, const ElementPlace& at, float age)
{
    const float s = at.s;
    const float l = at.l;
    const float L = at.L;
    float z = law.zoneLength.getValue(age);
    const float zoneStart = (L * law.zoneCenter) - ((z * L) * 0.5f);
    if (zoneStart >= s) return 0.0f;
    z = law.zoneLength.getValue(age);
    const float zoneEnd = (0.5f * (z * L)) + (law.zoneCenter * L);
    if (zoneEnd >= s) {
        const float A = law.angle.getValue(age);
        z = law.zoneLength.getValue(age);
        return ((A * law.zoneShare) * l) / (L * z);
    }
    const float w = 1.0f - law.zoneShare;
    const float A = law.angle.getValue(age);
    const float rest = L - zoneEnd;
    if (rest <= 0.0f) return 0.0f;  // beyond the tip, with no axis left to spread over
    return ((A * w) * l) / rest;
}

float torsionAngle(const TorsionLaw& law, const ElementPlace& at, float age)
{
    const float s = at.s;
    const float l = at.l;
    const float L = at.L;
    const float e = law.start * L;
    if (e >= s) return 0.0f;
    const float m = L * law.peak;
    const float T = law.angle.getValue(age);
    const float span = L - e;
    if (span <= 0.0f) return 0.0f;  // torsion starts at or beyond the tip
    const double t = static_cast<double>(T);
    const float k = static_cast<float>((t + t) / static_cast<double>(span));
    if (m >= s) return ((k * (s - e)) / (m - e)) * l;
    const float fall = L - m;
    if (fall <= 0.0f) return 0.0f;  // beyond the tip, with the peak at or beyond it
    return ((k * (L - s)) / fall) * l;
}

}  // namespace model
