// The shrink of an old leaf element: its length or diameter as a function of the internode age.
#ifndef PEMLO_MODEL_SHRINK_H
#define PEMLO_MODEL_SHRINK_H

#include <cstdint>

// Which size of an element a shrink concerns.
enum geomType : std::int32_t { GEOM_LENGTH = 0, GEOM_DIAMETER = 1 };

namespace model {

// What the shrink reads: a ramp from factor 1 at `start` to the kind's ratio at
// `start + duration`, the ratio held after it.
struct ShrinkLaw {
    float start;
    float duration;
    float diamRatio;
    float lengthRatio;
};

// The size a leaf element of size `value` (length or diameter, by `kind`) has
// when its internode is `age` old: `value` itself, bit for bit, before the
// ramp; else the shrunk size, computed in single precision as the host records
// it. With a duration of 0 the ramp is reached only at its end, where the factor
// is the full ratio: that ratio is used instead of 0/0.
double shrunkSize(const ShrinkLaw& law, geomType kind, float age, double value);

}  // namespace model

#endif
