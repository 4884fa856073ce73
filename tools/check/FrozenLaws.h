// The plug-in's laws at one axis age, each table cut to its value there, so that a
// walk along an axis costs no table scan per element and gives the plug-in's own results.
#ifndef PEMLO_CHECK_FROZEN_LAWS_H
#define PEMLO_CHECK_FROZEN_LAWS_H

#include <memory>
#include <vector>

#include "plugin/Pemlo.h"

// A table of one point gives that point's value at every age, so the laws read
// at `age` from the copy give exactly what they give from `source`.
class FrozenLaws {
public:
    FrozenLaws(PemloPlugin& source, float age);
    PemloPlugin& plugin() { return *copy; }

private:
    std::unique_ptr<PemloPlugin> copy;
};

// Up to `count` axis ages across the leaf tables (bendAngle, bendZoneLength,
// torsionAngle): every distinct age when there are few, evenly chosen ones else.
std::vector<float> lawAges(const PemloPlugin& plugin, std::size_t count);

#endif
