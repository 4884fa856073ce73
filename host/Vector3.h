// The host's three-component single-precision vector.
#ifndef FELKAN_VECTOR3_H
#define FELKAN_VECTOR3_H

namespace Felkan {

class Vector3 {
public:
    Vector3();
    Vector3(const float& x, const float& y, const float& z);
    // Copy and assignment are the implicit ones, as in the host.
    // Out of line, so that a Vector3 passes by value in memory, as in the host.
    ~Vector3();

    Vector3 operator-() const;
    Vector3 operator+(const Vector3& v) const;
    Vector3 operator-(const Vector3& v) const;
    Vector3 operator*(float k) const;
    bool operator==(const Vector3& v) const;

    float dot(const Vector3& v) const;
    Vector3 cross(const Vector3& v) const;
    // Length and direction are taken in double, so that very long and very short
    // vectors keep theirs.
    float norm() const;
    // The unit vector of the same direction; a vector with no direction (zero,
    // or with a NaN or infinite part) gives the zero vector.
    Vector3 normalized() const;

    float x;
    float y;
    float z;
};

}  // namespace Felkan

#endif
