// The axis ages at which the checker evaluates the laws: those of the leaf tables' breakpoints.
#include "tools/check/LawAges.h"

#include <algorithm>

namespace check {

std::vector<float> lawAges(const model::Parameters& parameters, std::size_t count)
{
    std::vector<float> ages;
    for (const Pemloparameter* t :
         {&parameters.bendAngle, &parameters.bendZoneLength, &parameters.torsionAngle}) {
        for (const couple& c : t->points) {
            if (c.x == c.x) ages.push_back(c.x);  // a NaN age would break the ordering
        }
    }
    std::sort(ages.begin(), ages.end());
    ages.erase(std::unique(ages.begin(), ages.end()), ages.end());
    if (ages.size() <= count) return ages;
    std::vector<float> chosen;
    for (std::size_t i = 0; i < count; ++i) chosen.push_back(ages[i * (ages.size() - 1) / (count - 1)]);
    return chosen;
}

}  // namespace check
