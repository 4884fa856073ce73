// The host's 4x4 single-precision transform.
#include "host/Matrix4.h"

#include <xmmintrin.h>  // SSE: _mm_loadu_ps, _mm_mul_ps, _mm_add_ps, _mm_shuffle_ps

#include <cmath>

namespace Felkan {

Matrix4::Matrix4() : values{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

Matrix4::Matrix4(Unset) {}

Matrix4::Matrix4(const float& m00, const float& m01, const float& m02, const float& m03, const float& m10,
                 const float& m11, const float& m12, const float& m13, const float& m20, const float& m21,
                 const float& m22, const float& m23, const float& m30, const float& m31, const float& m32,
                 const float& m33)
    : values{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
{
}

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
    // The axis length in double: no finite float axis overflows or underflows
    // there, so a very long or very short axis still gives its direction.
    const double ax = axis.x;
    const double ay = axis.y;
    const double az = axis.z;
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    // A zero axis has no direction, nor has one with a NaN or an infinite part.
    if (!(n > 0.0) || !(n < HUGE_VAL)) return identity();
    const double inverse = 1.0 / n;
    const float x = static_cast<float>(ax * inverse);
    const float y = static_cast<float>(ay * inverse);
    const float z = static_cast<float>(az * inverse);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    // R = c I + s [axis]x + t axis axis^T: counter-clockwise for a positive angle
    // seen from the tip of the axis.
    Matrix4 r{Unset{}};
    float* o = r.values;
    o[0] = t * x * x + c;
    o[1] = t * x * y - s * z;
    o[2] = t * x * z + s * y;
    o[3] = 0.0f;
    o[4] = t * x * y + s * z;
    o[5] = t * y * y + c;
    o[6] = t * y * z - s * x;
    o[7] = 0.0f;
    o[8] = t * x * z - s * y;
    o[9] = t * y * z + s * x;
    o[10] = t * z * z + c;
    o[11] = 0.0f;
    o[12] = 0.0f;
    o[13] = 0.0f;
    o[14] = 0.0f;
    o[15] = 1.0f;
    return r;
}

Matrix4 Matrix4::frame(const Vector3& main, const Vector3& normal, const Vector3& origin)
{
    const Vector3 third = main.cross(normal);
    return Matrix4(main.x, normal.x, third.x, origin.x, main.y, normal.y, third.y, origin.y, main.z, normal.z,
                   third.z, origin.z, 0, 0, 0, 1);
}

Vector3 Matrix4::getTranslation() const
{
    return Vector3(values[3], values[7], values[11]);
}
Vector3 Matrix4::getMainVector() const
{
    return Vector3(values[0], values[4], values[8]);
}
Vector3 Matrix4::getNormalVector() const
{
    return Vector3(values[1], values[5], values[9]);
}
Vector3 Matrix4::getThirdVector() const
{
    return Vector3(values[2], values[6], values[10]);
}

namespace {

// One row of a product: a_0 b0 + a_1 b1 + a_2 b2 + a_3 b3, added left to right.
inline __m128 productRow(__m128 a, __m128 b0, __m128 b1, __m128 b2, __m128 b3)
{
    __m128 sum = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 0, 0, 0)), b0);
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 1, 1, 1)), b1));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 2, 2, 2)), b2));
    return _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)), b3));
}

}  // namespace

Matrix4 Matrix4::operator*(const Matrix4& m) const
{
    // Row i of the product combines the rows b_k of m with the weights a_ik, so
    // lane j holds exactly ((a_i0 b_0j + a_i1 b_1j) + a_i2 b_2j) + a_i3 b_3j, the
    // sum of the plain row-by-column loop. Multiplies and adds stay separate,
    // never fused (the build keeps fp-contract off). Both operands are read in
    // full before the result is written.
    const __m128 b0 = _mm_loadu_ps(m.values);
    const __m128 b1 = _mm_loadu_ps(m.values + 4);
    const __m128 b2 = _mm_loadu_ps(m.values + 8);
    const __m128 b3 = _mm_loadu_ps(m.values + 12);
    const __m128 r0 = productRow(_mm_loadu_ps(values), b0, b1, b2, b3);
    const __m128 r1 = productRow(_mm_loadu_ps(values + 4), b0, b1, b2, b3);
    const __m128 r2 = productRow(_mm_loadu_ps(values + 8), b0, b1, b2, b3);
    const __m128 r3 = productRow(_mm_loadu_ps(values + 12), b0, b1, b2, b3);
    Matrix4 r{Unset{}};
    _mm_storeu_ps(r.values, r0);
    _mm_storeu_ps(r.values + 4, r1);
    _mm_storeu_ps(r.values + 8, r2);
    _mm_storeu_ps(r.values + 12, r3);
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
