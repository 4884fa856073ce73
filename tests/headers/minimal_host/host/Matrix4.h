// The host's transform with nothing but the operations the host promises:
// no default constructor, implicit copy and assignment.
#ifndef FELKAN_MATRIX4_H
#define FELKAN_MATRIX4_H

#include "host/Vector3.h"

namespace Felkan {

class Matrix4 {
public:
    Matrix4(const float& m00, const float& m01, const float& m02, const float& m03, const float& m10,
            const float& m11, const float& m12, const float& m13, const float& m20, const float& m21,
            const float& m22, const float& m23, const float& m30, const float& m31, const float& m32,
            const float& m33);
    virtual ~Matrix4();

    static Matrix4 translation(const Vector3& v);
    static Matrix4 axisRotation(const Vector3& axis, const float& angle);

    Vector3 getTranslation() const;
    Vector3 getMainVector() const;
    Vector3 getNormalVector() const;

    Matrix4 operator*(const Matrix4& m) const;

private:
    float values[16];
};

}  // namespace Felkan

#endif
