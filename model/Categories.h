// Host categories: which axes are leaves and which are tillers.
#ifndef PEMLO_MODEL_CATEGORIES_H
#define PEMLO_MODEL_CATEGORIES_H

#include <cstdint>
#include <optional>

namespace model {

// A host category: the double truncated toward zero to 32 bits. A value with no
// such truncation (NaN, or beyond the 32-bit range) is no category at all,
// neither a leaf's nor a tiller's.
std::optional<int> categoryOf(double categoryValue);

// True when `category` lies in [low, high], bounds included; an empty range
// (low above high) holds none.
bool inCategoryRange(std::int64_t low, std::int64_t high, int category);

}  // namespace model

#endif
