// A piecewise-linear table: its breakpoints and the look-up, the one every user of a table calls.
#ifndef PEMLO_MODEL_TABLE_H
#define PEMLO_MODEL_TABLE_H

#include <cstddef>
#include <vector>

// One breakpoint of a table.
struct couple {
    float x;
    float y;
};

// A table read by piecewise-linear interpolation, its end values held outside
// its range.
class Pemloparameter {
public:
    // Throws std::out_of_range when the table is empty.
    float getValue(float x) const;

    std::vector<couple> points;
};

namespace model {

// The first breakpoint from `from` on whose x is at or above `x` (a NaN x is
// above none), or points.size() when there is none. A walk over ascending ages
// may start each search where the last one stopped.
std::size_t firstAtOrAbove(const std::vector<couple>& points, float x, std::size_t from = 0);

// The table's value at `x`, given `i = firstAtOrAbove(points, x)`: exactly
// Pemloparameter::getValue. Throws std::out_of_range when the table is empty.
float valueAt(const std::vector<couple>& points, std::size_t i, float x);

}  // namespace model

#endif
