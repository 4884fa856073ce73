// A piecewise-linear table: its breakpoints and the look-up, the one every user of a table calls.
#include "model/Table.h"

#include <cmath>

namespace model {

std::size_t firstAtOrAbove(const std::vector<couple>& points, float x, std::size_t from)
{
    std::size_t i = from;
    while (i < points.size() && !(points[i].x >= x)) ++i;
    return i;
}

bool ascending(const std::vector<couple>& points)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (std::isnan(points[i].x) || (i > 0 && !(points[i - 1].x <= points[i].x))) return false;
    }
    return true;
}

std::size_t firstAtOrAboveAscending(const std::vector<couple>& points, float x, std::size_t from)
{
    if (from >= points.size()) return from;
    // Where the abscissas ascend, "at or above x" holds from one knot on: the
    // first knot of [low, high) where it holds, keeping that it fails before
    // low and holds at high (or high is the end). It holds nowhere for a NaN x,
    // which so gives the end, as the walk does.
    std::size_t low = from;
    std::size_t high = points.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (points[middle].x >= x) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

float valueAt(const std::vector<couple>& points, std::size_t i, float x)
{
    if (i == points.size()) return points.at(points.size() - 1).y;
    if (i == 0) return points[0].y;
    const couple& a = points[i - 1];
    const couple& b = points[i];
    const float d = x - a.x;
    const float e = b.y - a.y;
    const float p = d * e;
    const float q = b.x - a.x;
    return (p / q) + a.y;
}

}  // namespace model

float Pemloparameter::getValue(float x) const
{
    return model::valueAt(points, model::firstAtOrAbove(points, x), x);
}
