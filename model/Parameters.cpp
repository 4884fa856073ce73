// The values a parameter file gives the plug-in, with the laws, the shrink and the category tests on them.
#include "model/Parameters.h"

#include <cstring>  // std::memcmp

#include "model/Categories.h"
#include "model/ParameterEntries.h"

namespace model {

namespace {

// Tells 0.0 from -0.0 and lets a NaN match the same NaN, neither of which == does.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Order counts: the same pairs in another sequence are a difference. The size test comes first so
// that q is not indexed past its end.
bool samePoints(const std::vector<couple>& p, const std::vector<couple>& q)
{
    if (p.size() != q.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (!sameBits(p[i].x, q[i].x) || !sameBits(p[i].y, q[i].y)) return false;
    }
    return true;
}

}  // namespace

bool Parameters::isLeaf(int category) const
{
    return inCategoryRange(leafMinCategory, leafMaxCategory, category);
}

bool Parameters::isTiller(int category) const
{
    return inCategoryRange(tillerMinCategory, tillerMaxCategory, category);
}

// Raises the lower bound to the 32-bit minimum, then gives none if the result lies above the
// 32-bit maximum or the upper bound. The default range 1 to 999 gives 1, a minimum of -5000000000
// with maximum 10 gives -2147483648, and 5 to 4 gives none. The cast at the end therefore loses
// nothing.
std::optional<int> Parameters::firstLeafCategory() const
{
    const std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    const std::int64_t first = leafMinCategory < lowest ? lowest : leafMinCategory;
    if (first > highest || first > leafMaxCategory) return std::nullopt;
    return static_cast<int>(first);
}

double Parameters::shrunk(geomType kind, float age, double value) const
{
    if (!firstLeafCategory()) return value;
    return shrunkSize(shrink(), kind, age, value);
}

BendingLaw Parameters::bending() const
{
    return BendingLaw{bendAngle, bendZoneLength, bendZoneCenter, bendZoneShare};
}

TorsionLaw Parameters::torsion() const
{
    return TorsionLaw{torsionAngle, torsionStart, torsionPeak};
}

ShrinkLaw Parameters::shrink() const
{
    // The values are matched by position and all four are floats, so swapping two would still
    // compile.
    return ShrinkLaw{shrinkStart, shrinkDuration, diamShrinkRatio, lengthShrinkRatio};
}

float Parameters::computeBending(int, float position, float elemLength, float axisLength, float age) const
{
    return model::bendingAngle(bending(), ElementPlace{position, elemLength, axisLength}, age);
}

float Parameters::computeTorsion(int, float position, float elemLength, float axisLength, float age) const
{
    // The qualifier is required: inside this class, plain torsionAngle names the table field, not
    // the law's function.
    return model::torsionAngle(torsion(), ElementPlace{position, elemLength, axisLength}, age);
}

Parameters frozenAt(const Parameters& parameters, float age)
{
    Parameters frozen = parameters;
    for (int number = 1; number <= parameterEntryCount; ++number) {
        const ParameterEntry& e = parameterEntry(number);
        if (e.kind != EntryKind::table) continue;
        const Pemloparameter& table = parameters.*e.tableField;
        // The value is looked up in the original table and stored as a single point at the same
        // age. A table without points stays empty instead of gaining a made-up one.
        if (!table.points.empty()) (frozen.*e.tableField).points = {couple{age, table.getValue(age)}};
    }
    return frozen;
}

bool sameParameters(const Parameters& a, const Parameters& b)
{
    // Goes through the entry list, so a field added to Parameters without an entry there would not
    // be compared. Categories compare as integers, floats and table points by their bits.
    for (int number = 1; number <= parameterEntryCount; ++number) {
        const ParameterEntry& e = parameterEntry(number);
        const bool same = e.kind == EntryKind::category ? a.*e.categoryField == b.*e.categoryField
                          : e.kind == EntryKind::number
                              ? sameBits(a.*e.numberField, b.*e.numberField)
                              : samePoints((a.*e.tableField).points, (b.*e.tableField).points);
        if (!same) return false;
    }
    return true;
}

}  // namespace model
