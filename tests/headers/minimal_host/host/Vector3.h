// The host's vector with nothing but what the framework and the plug-in may rely on.
#ifndef FELKAN_VECTOR3_H
#define FELKAN_VECTOR3_H

namespace Felkan {

class Vector3 {
public:
    Vector3(const float& x, const float& y, const float& z);
    Vector3 operator-() const;
    ~Vector3();

    float x;
    float y;
    float z;
};

}  // namespace Felkan

#endif
