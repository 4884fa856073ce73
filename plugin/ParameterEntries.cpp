// The seventeen entries of the parameter file, each described once: label, field, kind, unit and range.
#include "plugin/ParameterEntries.h"

#include <stdexcept>

namespace {

// Describes the parameter file as a constant table, one row per entry, and hands out a row by its
// entry number. A row ends in three member pointers into PemloPlugin, of which only the one for
// its kind is set: the first for a category, the second for a number, the third for a table. Code
// holding a row can thus reach the right field of any plug-in object. Rows must stay in number
// order, because the look-up goes by position and does not compare the number stored in the row.
constexpr double anyInteger = 9.2e18;  // a category range may be any 64-bit integer
// Serves as the largest value for angles, fractions and ratios alike; the two shrink times use
// largestAge instead.
constexpr double meaningless = 1e6;    // beyond this an angle, a fraction or a ratio means nothing
// The largest finite float, written as a double. The tillerValue row uses it for all its bounds,
// so they are no narrower than the float type itself.
constexpr double anyFloat = 3.4028234663852886e38;

using K = EntryKind;
using P = PemloPlugin;

// number, label, field, kind, angles, optional, default, unit, sensible low and high, largest, example, field
const ParameterEntry entries[parameterEntryCount] = {
    {1, "leaf_max", "leafMaxCategory", K::category, false, false, 0.0f, "category", 0, 100, anyInteger, "3",
     &P::leafMaxCategory, nullptr, nullptr},
    {2, "leaf_min", "leafMinCategory", K::category, false, false, 0.0f, "category", 0, 100, anyInteger, "3",
     &P::leafMinCategory, nullptr, nullptr},
    {3, "zone_center", "bendZoneCenter", K::number, false, false, 0.0f, "fraction of the axis length", 0, 1,
     meaningless, "0.4", nullptr, &P::bendZoneCenter, nullptr},
    {4, "zone_share", "bendZoneShare", K::number, false, false, 0.0f, "share of the bending angle", 0, 1,
     meaningless, "0.7", nullptr, &P::bendZoneShare, nullptr},
    {5, "bend_angle", "bendAngle", K::table, true, false, 0.0f, "degrees", -180, 180, meaningless,
     "3\n0 0\n20 45\n60 90", nullptr, nullptr, &P::bendAngle},
    {6, "zone_length", "bendZoneLength", K::table, false, false, 0.0f, "fraction of the axis length", 0, 1,
     meaningless, "2\n0 0.2\n60 0.5", nullptr, nullptr, &P::bendZoneLength},
    {7, "torsion_angle", "torsionAngle", K::table, true, false, 0.0f, "degrees", -720, 720, meaningless,
     "2\n0 0\n60 180", nullptr, nullptr, &P::torsionAngle},
    {8, "torsion_start", "torsionStart", K::number, false, false, 0.0f, "fraction of the axis length", 0, 1,
     meaningless, "0.1", nullptr, &P::torsionStart, nullptr},
    {9, "torsion_peak", "torsionPeak", K::number, false, false, 0.0f, "fraction of the axis length", 0, 1,
     meaningless, "0.6", nullptr, &P::torsionPeak, nullptr},
    {10, "tiller_max", "tillerMaxCategory", K::category, false, false, 0.0f, "category", 0, 100, anyInteger,
     "2", &P::tillerMaxCategory, nullptr, nullptr},
    {11, "tiller_min", "tillerMinCategory", K::category, false, false, 0.0f, "category", 0, 100, anyInteger,
     "2", &P::tillerMinCategory, nullptr, nullptr},
    {12, "tiller_angle", "tillerAngle", K::table, true, false, 0.0f, "degrees", 0, 180, meaningless,
     "2\n0 10\n100 60", nullptr, nullptr, &P::tillerAngle},
    {13, "tiller_value", "tillerValue", K::table, false, false, 0.0f, "as the host uses it", -anyFloat,
     anyFloat, anyFloat, "1\n0 0.8", nullptr, nullptr, &P::tillerValue},
    {14, "shrink_start", "shrinkStart", K::number, false, true, 999999.0f, "internode age (clock units)", 0,
     1e9, largestAge, "30", nullptr, &P::shrinkStart, nullptr},
    {15, "shrink_duration", "shrinkDuration", K::number, false, true, 0.0f, "clock units", 0, 1e9, largestAge,
     "15", nullptr, &P::shrinkDuration, nullptr},
    {16, "diam_ratio", "diamShrinkRatio", K::number, false, true, 1.0f, "factor", 0, 1, meaningless, "0.6",
     nullptr, &P::diamShrinkRatio, nullptr},
    {17, "length_ratio", "lengthShrinkRatio", K::number, false, true, 1.0f, "factor", 0, 1, meaningless,
     "0.9", nullptr, &P::lengthShrinkRatio, nullptr},
};

}  // namespace

// The reference is to a static row, so it stays valid after the call and callers need no copy.
const ParameterEntry& parameterEntry(int number)
{
    // Must precede the subscript: number 0 would otherwise read the element before the table.
    if (number < 1 || number > parameterEntryCount)
        throw std::out_of_range("no parameter entry of that number");
    // Entry 1 is entries[0], leaf_max, and entry 17 is entries[16], length_ratio.
    return entries[number - 1];
}
