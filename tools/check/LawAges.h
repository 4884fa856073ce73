// The axis ages at which the checker evaluates the laws: those of the leaf tables' breakpoints.
#ifndef PEMLO_CHECK_LAW_AGES_H
#define PEMLO_CHECK_LAW_AGES_H

#include <cstddef>
#include <vector>

#include "model/Parameters.h"

namespace check {

// Up to `count` axis ages across the leaf tables (bendAngle, bendZoneLength,
// torsionAngle): every distinct age when there are few, evenly chosen ones else.
std::vector<float> lawAges(const model::Parameters& parameters, std::size_t count);

}  // namespace check

#endif
