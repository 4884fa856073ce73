// Recovering bend and twist from two frames, in double precision.
#include "tools/grow/FrameTurn.h"

#include <cmath>

namespace grow {

namespace {

struct D3 {
    double x, y, z;
};

D3 widened(const Felkan::Vector3& v)
{
    return {v.x, v.y, v.z};
}
double dot(const D3& a, const D3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 cross(const D3& a, const D3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
D3 scaled(const D3& a, double k)
{
    return {a.x * k, a.y * k, a.z * k};
}
D3 plus(const D3& a, const D3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

D3 unit(const D3& a)
{
    const double n = std::sqrt(dot(a, a));
    return n > 0.0 ? scaled(a, 1.0 / n) : D3{0.0, 0.0, 0.0};
}

// v turned by `angle` about the unit axis k (Rodrigues).
D3 rotated(const D3& v, const D3& k, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return plus(plus(scaled(v, c), scaled(cross(k, v), s)), scaled(k, dot(k, v) * (1.0 - c)));
}

}  // namespace

FrameTurn recoverTurn(const Felkan::Matrix4& before, const Felkan::Matrix4& after)
{
    return recoverTurn(before.getMainVector(), before.getNormalVector(), after.getMainVector(),
                       after.getNormalVector());
}

FrameTurn recoverTurn(const Felkan::Vector3& mainBefore, const Felkan::Vector3& normalBefore,
                      const Felkan::Vector3& mainAfter, const Felkan::Vector3& normalAfter)
{
    const D3 m0 = unit(widened(mainBefore));
    const D3 m1 = unit(widened(mainAfter));
    const D3 turnAxis = cross(m0, m1);
    const double sine = std::sqrt(dot(turnAxis, turnAxis));
    double bend = std::atan2(sine, dot(m0, m1));
    // Downward counts positive, as the plug-in's bending axis main x (0, 0, -1) has it.
    const D3 down = cross(m0, D3{0.0, 0.0, -1.0});
    const bool upward = dot(turnAxis, down) < 0.0;

    // Take the bend off the normal, then measure what is left about the new main direction.
    D3 normal = unit(widened(normalBefore));
    if (sine > 0.0) normal = rotated(normal, scaled(turnAxis, 1.0 / sine), bend);
    const D3 twisted = unit(widened(normalAfter));
    const double twist = std::atan2(dot(cross(normal, twisted), m1), dot(normal, twisted));
    return {upward ? -bend : bend, twist};
}

}  // namespace grow
