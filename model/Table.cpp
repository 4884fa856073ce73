// A piecewise-linear table: its breakpoints and the look-up, the one every user of a table calls.
#include "model/Table.h"

namespace model {

std::size_t firstAtOrAbove(const std::vector<couple>& points, float x, std::size_t from)
{
    std::size_t i = from;
    while (i < points.size() && !(points[i].x >= x)) ++i;
    return i;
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
