// The seventeen entries of the parameter file, each described once: label, field, kind and default.
#include "model/ParameterEntries.h"

#include <stdexcept>

namespace {

using K = EntryKind;
using P = model::Parameters;

// number, label, field, kind, angles, optional, default, field
constexpr ParameterEntry entries[parameterEntryCount] = {
    {leafMaxCategoryEntry, "leaf_max", "leafMaxCategory", K::category, false, false, 0.0f,
     &P::leafMaxCategory, nullptr, nullptr},
    {leafMinCategoryEntry, "leaf_min", "leafMinCategory", K::category, false, false, 0.0f,
     &P::leafMinCategory, nullptr, nullptr},
    {bendZoneCenterEntry, "zone_center", "bendZoneCenter", K::number, false, false, 0.0f, nullptr,
     &P::bendZoneCenter, nullptr},
    {bendZoneShareEntry, "zone_share", "bendZoneShare", K::number, false, false, 0.0f, nullptr,
     &P::bendZoneShare, nullptr},
    {bendAngleEntry, "bend_angle", "bendAngle", K::table, true, false, 0.0f, nullptr, nullptr, &P::bendAngle},
    {bendZoneLengthEntry, "zone_length", "bendZoneLength", K::table, false, false, 0.0f, nullptr, nullptr,
     &P::bendZoneLength},
    {torsionAngleEntry, "torsion_angle", "torsionAngle", K::table, true, false, 0.0f, nullptr, nullptr,
     &P::torsionAngle},
    {torsionStartEntry, "torsion_start", "torsionStart", K::number, false, false, 0.0f, nullptr,
     &P::torsionStart, nullptr},
    {torsionPeakEntry, "torsion_peak", "torsionPeak", K::number, false, false, 0.0f, nullptr, &P::torsionPeak,
     nullptr},
    {tillerMaxCategoryEntry, "tiller_max", "tillerMaxCategory", K::category, false, false, 0.0f,
     &P::tillerMaxCategory, nullptr, nullptr},
    {tillerMinCategoryEntry, "tiller_min", "tillerMinCategory", K::category, false, false, 0.0f,
     &P::tillerMinCategory, nullptr, nullptr},
    {tillerAngleEntry, "tiller_angle", "tillerAngle", K::table, true, false, 0.0f, nullptr, nullptr,
     &P::tillerAngle},
    {tillerValueEntry, "tiller_value", "tillerValue", K::table, false, false, 0.0f, nullptr, nullptr,
     &P::tillerValue},
    {shrinkStartEntry, "shrink_start", "shrinkStart", K::number, false, true, model::defaultShrinkStart,
     nullptr, &P::shrinkStart, nullptr},
    {shrinkDurationEntry, "shrink_duration", "shrinkDuration", K::number, false, true,
     model::defaultShrinkDuration, nullptr, &P::shrinkDuration, nullptr},
    {diamShrinkRatioEntry, "diam_ratio", "diamShrinkRatio", K::number, false, true, model::defaultShrinkRatio,
     nullptr, &P::diamShrinkRatio, nullptr},
    {lengthShrinkRatioEntry, "length_ratio", "lengthShrinkRatio", K::number, false, true,
     model::defaultShrinkRatio, nullptr, &P::lengthShrinkRatio, nullptr},
};

// Each row stands at its own number.
constexpr bool rowsInFileOrder()
{
    // Runs at compile time, for the assertion below. Row i must carry number i + 1, so index 0
    // holds entry 1 and index 16 holds entry 17. The look-ups further down rely on this: they
    // subtract one from the number and never search. Two swapped rows, or one dropped from the
    // middle, stop the build.
    for (int i = 0; i < parameterEntryCount; ++i) {
        if (entries[i].number != i + 1) return false;
    }
    return true;
}
static_assert(rowsInFileOrder(), "a row of the entry table is out of place");

// Each entry's name and the field its row fills.
constexpr bool fills(int number, std::int64_t P::*field)
{
    // The type of the member pointer picks the overload, and each overload demands the matching
    // kind: a 64-bit integer field must be a category, a float a number, a Pemloparameter a table.
    // The kind is compared as well as the pointer, so a row that fills the right field under the
    // wrong kind fails too.
    return entries[number - 1].kind == K::category && entries[number - 1].categoryField == field;
}
constexpr bool fills(int number, float P::*field)
{
    return entries[number - 1].kind == K::number && entries[number - 1].numberField == field;
}
constexpr bool fills(int number, Pemloparameter P::*field)
{
    return entries[number - 1].kind == K::table && entries[number - 1].tableField == field;
}
// The order check alone would accept a row with the right number and the wrong field. If row 1
// pointed at leafMinCategory, its number would still be 1, and only this line would stop the
// build, since both category fields have the same type. A new entry needs its own line here.
// Labels, the angle and optional flags and the defaults are not covered by these assertions.
static_assert(fills(leafMaxCategoryEntry, &P::leafMaxCategory), "leafMaxCategoryEntry names another row");
static_assert(fills(leafMinCategoryEntry, &P::leafMinCategory), "leafMinCategoryEntry names another row");
static_assert(fills(bendZoneCenterEntry, &P::bendZoneCenter), "bendZoneCenterEntry names another row");
static_assert(fills(bendZoneShareEntry, &P::bendZoneShare), "bendZoneShareEntry names another row");
// Traced through: the constant is 5, so entries[4] is read, and it must be a table row whose
// tableField is bendAngle.
static_assert(fills(bendAngleEntry, &P::bendAngle), "bendAngleEntry names another row");
static_assert(fills(bendZoneLengthEntry, &P::bendZoneLength), "bendZoneLengthEntry names another row");
static_assert(fills(torsionAngleEntry, &P::torsionAngle), "torsionAngleEntry names another row");
static_assert(fills(torsionStartEntry, &P::torsionStart), "torsionStartEntry names another row");
static_assert(fills(torsionPeakEntry, &P::torsionPeak), "torsionPeakEntry names another row");
static_assert(fills(tillerMaxCategoryEntry, &P::tillerMaxCategory),
              "tillerMaxCategoryEntry names another row");
static_assert(fills(tillerMinCategoryEntry, &P::tillerMinCategory),
              "tillerMinCategoryEntry names another row");
static_assert(fills(tillerAngleEntry, &P::tillerAngle), "tillerAngleEntry names another row");
static_assert(fills(tillerValueEntry, &P::tillerValue), "tillerValueEntry names another row");
static_assert(fills(shrinkStartEntry, &P::shrinkStart), "shrinkStartEntry names another row");
static_assert(fills(shrinkDurationEntry, &P::shrinkDuration), "shrinkDurationEntry names another row");
// This row and the next share type, kind, flags and default, so a swap of their two fields would
// show in none of those.
static_assert(fills(diamShrinkRatioEntry, &P::diamShrinkRatio), "diamShrinkRatioEntry names another row");
static_assert(fills(lengthShrinkRatioEntry, &P::lengthShrinkRatio),
              "lengthShrinkRatioEntry names another row");

}  // namespace

// Takes the number counted from 1, as in the file, not an array index. The reference is to a
// constant table that lasts as long as the program, so callers may keep it.
const ParameterEntry& parameterEntry(int number)
{
    // Numbers known only at run time get their range check here, before the subtraction: 0 would
    // otherwise index -1, and 18 would index one past the last row.
    if (number < 1 || number > parameterEntryCount)
        throw std::out_of_range("no parameter entry of that number");
    return entries[number - 1];
}
