// The host's 4x4 single-precision transform.
#include "host/Matrix4.h"

#include <cmath>

namespace Felkan {

Matrix4::Matrix4() : values() {}

Matrix4::Matrix4(const float& m00, const float& m01, const float& m02, const float& m03,
                 const float& m10, const float& m11, const float& m12, const float& m13,
                 const float& m20, const float& m21, const float& m22, const float& m23,
                 const float& m30, const float& m31, const float& m32, const float& m33)
    : values{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
{
}

Matrix4::Matrix4(const Matrix4& m) = default;
Matrix4& Matrix4::operator=(const Matrix4& m) = default;
Matrix4::~Matrix4() = default;

Matrix4 Matrix4::identity()
{
    return Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

Matrix4 Matrix4::translation(const Vector3& v)
{
    return Matrix4(1, 0, 0, v.x, 0, 1, 0, v.y, 0, 0, 1, v.z, 0, 0, 0, 1);
}

Matrix4 Matrix4::axisRotation(const Vector3& axis, const float& angle)
{
    const float n = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (!(n > 0.0f)) return identity();
    const float x = axis.x / n;
    const float y = axis.y / n;
    const float z = axis.z / n;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    return Matrix4(t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0,
                   t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0,
                   t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0,
                   0, 0, 0, 1);
}

Matrix4 Matrix4::frame(const Vector3& main, const Vector3& normal, const Vector3& origin)
{
    const Vector3 third = main.cross(normal);
    return Matrix4(main.x, normal.x, third.x, origin.x,
                   main.y, normal.y, third.y, origin.y,
                   main.z, normal.z, third.z, origin.z,
                   0, 0, 0, 1);
}

Vector3 Matrix4::getTranslation() const { return Vector3(values[3], values[7], values[11]); }
Vector3 Matrix4::getMainVector() const { return Vector3(values[0], values[4], values[8]); }
Vector3 Matrix4::getNormalVector() const { return Vector3(values[1], values[5], values[9]); }
Vector3 Matrix4::getThirdVector() const { return Vector3(values[2], values[6], values[10]); }

Matrix4 Matrix4::operator*(const Matrix4& m) const
{
    // Each result row is a combination of m's rows, summed in index order: the
    // compiler keeps four lanes side by side, and the sums stay those of the
    // plain triple loop.
    Matrix4 r;
    for (int i = 0; i < 4; ++i) {
        const float a0 = values[4 * i];
        const float a1 = values[4 * i + 1];
        const float a2 = values[4 * i + 2];
        const float a3 = values[4 * i + 3];
        for (int j = 0; j < 4; ++j) {
            r.values[4 * i + j] = a0 * m.values[j] + a1 * m.values[4 + j] + a2 * m.values[8 + j] +
                                  a3 * m.values[12 + j];
        }
    }
    return r;
}

bool Matrix4::operator==(const Matrix4& m) const
{
    for (int i = 0; i < 16; ++i) {
        if (values[i] != m.values[i]) return false;
    }
    return true;
}

}  // namespace Felkan
