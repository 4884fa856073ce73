// The host's 4x4 single-precision transform, in which it keeps element frames.
#ifndef FELKAN_MATRIX4_H
#define FELKAN_MATRIX4_H

#include "host/Vector3.h"

namespace Felkan {

// Conventions:
// - Stored row by row; points are column vectors, transformed as M x p, so
//   A x B applies B first. The 16-value constructor takes the values row by row.
// - A frame's columns: 0 the main direction, 1 the normal direction, 2 the third
//   direction (main x normal, a right-handed frame), 3 the translation.
// - Angles are in radians; a positive angle turns counter-clockwise when the
//   rotation axis points at the viewer (right-hand rule).
// No operation allocates; the product's entries are the sums of the plain
// row-by-column loop, taken in index order.
class Matrix4 {
public:
    // The identity.
    Matrix4();
    Matrix4(const float& m00, const float& m01, const float& m02, const float& m03, const float& m10,
            const float& m11, const float& m12, const float& m13, const float& m20, const float& m21,
            const float& m22, const float& m23, const float& m30, const float& m31, const float& m32,
            const float& m33);
    // Copy and assignment are the implicit ones, as in the host, whose core
    // library therefore exports neither.
    virtual ~Matrix4();

    static Matrix4 identity();
    static Matrix4 translation(const Vector3& v);
    // Rotation about the line through the origin along `axis`; a non-unit axis
    // is normalised, a zero axis (or one with a NaN or infinite part) gives the
    // identity.
    static Matrix4 axisRotation(const Vector3& axis, const float& angle);
    // A frame from its main and normal directions and its translation; the third
    // direction is main x normal.
    static Matrix4 frame(const Vector3& main, const Vector3& normal, const Vector3& origin);

    Vector3 getTranslation() const;
    Vector3 getMainVector() const;
    Vector3 getNormalVector() const;
    Vector3 getThirdVector() const;

    // this x m
    Matrix4 operator*(const Matrix4& m) const;
    bool operator==(const Matrix4& m) const;

    float operator()(int row, int column) const { return values[4 * row + column]; }
    const float* data() const { return values; }

private:
    // Leaves the values unset, for results that are written in full at once.
    struct Unset {};
    explicit Matrix4(Unset);

    float values[16];
};

}  // namespace Felkan

#endif
