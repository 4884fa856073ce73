// What the checker knows of each parameter entry beyond what the reader needs: unit, sensible range, overflow
// limit, example.
#include "tools/check/EntryNotes.h"

#include <stdexcept>

#include "model/ParameterEntries.h"

namespace check {

namespace {

constexpr double anyInteger = 9.2e18;  // a category range may be any 64-bit integer
constexpr double meaningless = 1e6;    // beyond this an angle, a fraction or a ratio means nothing
constexpr double anyFloat = 3.4028234663852886e38;

// Each row keyed by the entry it describes: unit, sensible low and high, largest, example.
struct NotesRow {
    ParameterEntryNumber entry;
    EntryNotes notes;
};

constexpr NotesRow rows[] = {
    {leafMaxCategoryEntry, {"category", 0, 100, anyInteger, "3"}},
    {leafMinCategoryEntry, {"category", 0, 100, anyInteger, "3"}},
    {bendZoneCenterEntry, {"fraction of the axis length", 0, 1, meaningless, "0.4"}},
    {bendZoneShareEntry, {"share of the bending angle", 0, 1, meaningless, "0.7"}},
    {bendAngleEntry, {"degrees", -180, 180, meaningless, "3\n0 0\n20 45\n60 90"}},
    {bendZoneLengthEntry, {"fraction of the axis length", 0, 1, meaningless, "2\n0 0.2\n60 0.5"}},
    {torsionAngleEntry, {"degrees", -720, 720, meaningless, "2\n0 0\n60 180"}},
    {torsionStartEntry, {"fraction of the axis length", 0, 1, meaningless, "0.1"}},
    {torsionPeakEntry, {"fraction of the axis length", 0, 1, meaningless, "0.6"}},
    {tillerMaxCategoryEntry, {"category", 0, 100, anyInteger, "2"}},
    {tillerMinCategoryEntry, {"category", 0, 100, anyInteger, "2"}},
    {tillerAngleEntry, {"degrees", 0, 180, meaningless, "2\n0 10\n100 60"}},
    {tillerValueEntry, {"as the host uses it", -anyFloat, anyFloat, anyFloat, "1\n0 0.8"}},
    {shrinkStartEntry, {"internode age (clock units)", 0, 1e9, largestAge, "30"}},
    {shrinkDurationEntry, {"clock units", 0, 1e9, largestAge, "15"}},
    {diamShrinkRatioEntry, {"factor", 0, 1, meaningless, "0.6"}},
    {lengthShrinkRatioEntry, {"factor", 0, 1, meaningless, "0.9"}},
};

// One row per entry, each at its entry's place: an entry added to model/ParameterEntries.h
// without its row here, or a row out of place, stops the build.
static_assert(sizeof rows / sizeof rows[0] == parameterEntryCount,
              "every parameter entry needs its notes row");
constexpr bool rowsKeyedInFileOrder()
{
    for (int i = 0; i < parameterEntryCount; ++i) {
        if (rows[i].entry != i + 1) return false;
    }
    return true;
}
static_assert(rowsKeyedInFileOrder(), "a notes row stands at another entry's place");

}  // namespace

const EntryNotes& entryNotes(int number)
{
    if (number < 1 || number > parameterEntryCount)
        throw std::out_of_range("no parameter entry of that number");
    return rows[number - 1].notes;
}

}  // namespace check
