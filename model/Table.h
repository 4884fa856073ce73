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

// Whether the abscissas ascend: every one a number, none below the one before
// it (repeats allowed).
bool ascending(const std::vector<couple>& points);

// firstAtOrAbove for knots that ascend, found by halving [from, size) in a
// number of steps that grows with the logarithm of the knots' number: the same
// breakpoint as the walk where ascending(points) holds, and no meaning where
// it does not.
std::size_t firstAtOrAboveAscending(const std::vector<couple>& points, float x, std::size_t from = 0);

// Many look-ups in one table: its knots' order is found once (a pass over
// them), then each look-up halves where they ascend and walks where they do
// not, so that it finds the breakpoint, and gives the value, that getValue
// gives, bit for bit. The table must outlive the object and stay unchanged
// while it is used; the plug-in's own look-ups stay getValue's.
class TableLookUp {
public:
    explicit TableLookUp(const Pemloparameter& table) : TableLookUp(table.points) {}
    explicit TableLookUp(const std::vector<couple>& points)
        : points_(&points), ascending_(model::ascending(points))
    {
    }

    bool ascending() const { return ascending_; }
    std::size_t firstAtOrAbove(float x) const
    {
        return ascending_ ? firstAtOrAboveAscending(*points_, x) : model::firstAtOrAbove(*points_, x);
    }
    // Pemloparameter::getValue(x); throws std::out_of_range when the table is empty.
    float value(float x) const { return valueAt(*points_, firstAtOrAbove(x), x); }

private:
    const std::vector<couple>* points_;
    bool ascending_;
};

}  // namespace model

#endif
