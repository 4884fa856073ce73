// The shrink of an old leaf element: its length or diameter as a function of the internode age.
#include "model/Shrink.h"

namespace model {

double shrunkSize(const ShrinkLaw& law, geomType kind, float age, double value)
{
    if (law.start > age) return value;
    const float v = static_cast<float>(value);
    const float r = kind == GEOM_DIAMETER ? law.diamRatio : law.lengthRatio;
    const float end = law.start + law.duration;
    if (age > end || law.duration == 0.0f) return static_cast<double>(r * v);
    const double q = static_cast<double>(r) - 1.0;
    const double duration = static_cast<double>(law.duration);
    const double a = (static_cast<double>(age) * q) / duration;
    const double b = (duration - (static_cast<double>(law.start) * q)) / duration;
    const double factor = a + b;
    return static_cast<double>(static_cast<float>(factor * static_cast<double>(v)));
}

}  // namespace model
