// The host's three-component single-precision vector.
#ifndef FELKAN_VECTOR3_H
#define FELKAN_VECTOR3_H

namespace Felkan {

class Vector3 {
public:
    Vector3();
    Vector3(const float& x, const float& y, const float& z);
    Vector3(const Vector3& v);
    Vector3& operator=(const Vector3& v);
    // Out of line, so that a Vector3 passes by value in memory, as in the host.
    ~Vector3();

    Vector3 operator-() const;
    Vector3 operator+(const Vector3& v) const;
    Vector3 operator-(const Vector3& v) const;
    Vector3 operator*(float k) const;
    bool operator==(const Vector3& v) const;

    float dot(const Vector3& v) const;
    Vector3 cross(const Vector3& v) const;
    float norm() const;
    // The unit vector of the same direction; the zero vector stays zero.
    Vector3 normalized() const;

    float x;
    float y;
    float z;
};

}  // namespace Felkan

#endif
