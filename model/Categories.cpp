// Host categories: which axes are leaves and which are tillers.
#include "model/Categories.h"

namespace model {

std::optional<int> categoryOf(double categoryValue)
{
    if (!(categoryValue > -2147483649.0 && categoryValue < 2147483648.0)) return std::nullopt;
    return static_cast<int>(categoryValue);
}

bool inCategoryRange(std::int64_t low, std::int64_t high, int category)
{
    const std::int64_t c = category;
    return low <= c && c <= high;
}

}  // namespace model
