// The host's three-component single-precision vector.
#include "host/Vector3.h"

#include <cmath>

namespace Felkan {

Vector3::Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
Vector3::Vector3(const float& x_, const float& y_, const float& z_) : x(x_), y(y_), z(z_) {}
Vector3::~Vector3() = default;

Vector3 Vector3::operator-() const
{
    return Vector3(-x, -y, -z);
}
Vector3 Vector3::operator+(const Vector3& v) const
{
    return Vector3(x + v.x, y + v.y, z + v.z);
}
Vector3 Vector3::operator-(const Vector3& v) const
{
    return Vector3(x - v.x, y - v.y, z - v.z);
}
Vector3 Vector3::operator*(float k) const
{
    return Vector3(x * k, y * k, z * k);
}
bool Vector3::operator==(const Vector3& v) const
{
    return x == v.x && y == v.y && z == v.z;
}

float Vector3::dot(const Vector3& v) const
{
    return x * v.x + y * v.y + z * v.z;
}

Vector3 Vector3::cross(const Vector3& v) const
{
    return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
}

namespace {

// The length in double: no finite float vector overflows or underflows there.
double lengthOf(const Vector3& v)
{
    const double x = v.x;
    const double y = v.y;
    const double z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

}  // namespace

float Vector3::norm() const
{
    return static_cast<float>(lengthOf(*this));
}

Vector3 Vector3::normalized() const
{
    const double n = lengthOf(*this);
    // Zero, NaN and infinite vectors have no direction to keep.
    if (!(n > 0.0) || !(n < HUGE_VAL)) return Vector3(0.0f, 0.0f, 0.0f);
    return Vector3(static_cast<float>(x / n), static_cast<float>(y / n), static_cast<float>(z / n));
}

}  // namespace Felkan
