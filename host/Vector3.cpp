// The host's three-component single-precision vector.
#include "host/Vector3.h"

#include <cmath>

namespace Felkan {

Vector3::Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
Vector3::Vector3(const float& x_, const float& y_, const float& z_) : x(x_), y(y_), z(z_) {}
Vector3::Vector3(const Vector3& v) = default;
Vector3& Vector3::operator=(const Vector3& v) = default;
Vector3::~Vector3() = default;

Vector3 Vector3::operator-() const { return Vector3(-x, -y, -z); }
Vector3 Vector3::operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
Vector3 Vector3::operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
Vector3 Vector3::operator*(float k) const { return Vector3(x * k, y * k, z * k); }
bool Vector3::operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }

float Vector3::dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }

Vector3 Vector3::cross(const Vector3& v) const
{
    return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
}

float Vector3::norm() const { return std::sqrt(dot(*this)); }

Vector3 Vector3::normalized() const
{
    const float n = norm();
    if (!(n > 0.0f)) return Vector3(0.0f, 0.0f, 0.0f);
    return Vector3(x / n, y / n, z / n);
}

}  // namespace Felkan
