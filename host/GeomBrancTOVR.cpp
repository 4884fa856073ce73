// The geometry of one branch.
#include "host/GeomBrancTOVR.h"

#include "host/HostCallLog.h"

#include <cmath>

using Felkan::Matrix4;
using Felkan::Vector3;

namespace {

struct Direction {
    double x;
    double y;
    double z;
};

Direction widened(const Vector3& v)
{
    return {v.x, v.y, v.z};
}

// Products of floats are exact in double, so each component here is the exact
// cross product rounded once: even a nearly parallel pair gets a true normal.
Direction cross(const Direction& a, const Direction& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Direction& a, const Direction& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The unit vector along d, or false when d has no direction (zero, NaN, infinite).
bool unit(const Direction& d, Vector3& out)
{
    const double n = std::sqrt(dot(d, d));
    if (!(n > 0.0) || !(n < HUGE_VAL)) return false;
    out = Vector3(static_cast<float>(d.x / n), static_cast<float>(d.y / n), static_cast<float>(d.z / n));
    return true;
}

// A fixed axis made orthogonal to `main`: the y axis, or the x axis when y is
// main's largest component, so that the part taken off is never the most of it.
Vector3 fixedNormal(const Vector3& main)
{
    const Direction m = widened(main);
    const Direction e = std::fabs(m.y) <= std::fabs(m.x) || std::fabs(m.y) <= std::fabs(m.z)
                            ? Direction{0.0, 1.0, 0.0}
                            : Direction{1.0, 0.0, 0.0};
    const double along = dot(m, e);
    Vector3 normal(0.0f, 1.0f, 0.0f);
    unit({e.x - along * m.x, e.y - along * m.y, e.z - along * m.z}, normal);
    return normal;
}

}  // namespace

void GeomBrancTOVR::determine_plagio(Matrix4& frame, Vector3 mainDir, Vector3 vertical)
{
    logHostCall("GeomBrancTOVR::determine_plagio");
    Vector3 main(1.0f, 0.0f, 0.0f);  // a zero main direction takes the x axis
    unit(widened(mainDir), main);
    // main x vertical: a positive turn about it brings main toward vertical.
    Vector3 normal;
    if (!unit(cross(widened(main), widened(vertical)), normal)) normal = fixedNormal(main);
    frame = Matrix4::frame(main, normal, frame.getTranslation());
}
