// The values a parameter file gives the plug-in, with the laws, the shrink and the category tests on them.
#ifndef PEMLO_MODEL_PARAMETERS_H
#define PEMLO_MODEL_PARAMETERS_H

#include <cstdint>
#include <limits>
#include <optional>

#include "model/Laws.h"
#include "model/Shrink.h"
#include "model/Table.h"

namespace model {

// What the optional entries hold when the file leaves them out: no shrink.
constexpr float defaultShrinkStart = 999999.0f;
constexpr float defaultShrinkDuration = 0.0f;
constexpr float defaultShrinkRatio = 1.0f;

// The seventeen entries of the file (model/ParameterEntries.h), under the names
// of the plug-in's own fields, each holding what the plug-in holds before it
// reads a file. Plain data: copy it, compare it, read it from many threads.
struct Parameters {
    std::int64_t leafMaxCategory = 999;
    std::int64_t leafMinCategory = 1;
    float bendZoneCenter = 0.0f;
    float bendZoneShare = 0.0f;
    Pemloparameter bendAngle;
    Pemloparameter bendZoneLength;
    Pemloparameter torsionAngle;
    float torsionStart = 0.0f;
    float torsionPeak = 0.0f;
    // Empty until the file sets it: no category is a tiller.
    std::int64_t tillerMaxCategory = std::numeric_limits<std::int64_t>::min();
    std::int64_t tillerMinCategory = std::numeric_limits<std::int64_t>::max();
    Pemloparameter tillerAngle;
    Pemloparameter tillerValue;
    float shrinkStart = defaultShrinkStart;
    float shrinkDuration = defaultShrinkDuration;
    float diamShrinkRatio = defaultShrinkRatio;
    float lengthShrinkRatio = defaultShrinkRatio;

    bool isLeaf(int category) const;
    bool isTiller(int category) const;

    BendingLaw bending() const;
    TorsionLaw torsion() const;
    ShrinkLaw shrink() const;

    // The smallest category of the leaf range that a host category can take
    // (32 bits), or none when the range holds no such category.
    std::optional<int> firstLeafCategory() const;

    // The size the shrink handler leaves for an element of size `value` on a
    // leaf axis whose internode is `age` old; `value` itself when no host
    // category is a leaf.
    double shrunk(geomType kind, float age, double value) const;

    // The laws as the plug-in's operations of the same names take them; the
    // category is not read.
    float computeBending(int category, float position, float elemLength, float axisLength, float age) const;
    float computeTorsion(int category, float position, float elemLength, float axisLength, float age) const;
};

// `parameters` with each table that has points cut to its one value at `age`:
// the laws read at `age` give exactly what they give from `parameters`, with no
// table scan per element along an axis.
Parameters frozenAt(const Parameters& parameters, float age);

// True when every entry of `a` and `b` has the same bits.
bool sameParameters(const Parameters& a, const Parameters& b);

}  // namespace model

#endif
