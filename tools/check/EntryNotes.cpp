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

// By entry number, as model/ParameterEntries.cpp orders the entries.
constexpr EntryNotes notes[parameterEntryCount] = {
    {"category", 0, 100, anyInteger, "3"},                                   // leafMaxCategory
    {"category", 0, 100, anyInteger, "3"},                                   // leafMinCategory
    {"fraction of the axis length", 0, 1, meaningless, "0.4"},               // bendZoneCenter
    {"share of the bending angle", 0, 1, meaningless, "0.7"},                // bendZoneShare
    {"degrees", -180, 180, meaningless, "3\n0 0\n20 45\n60 90"},             // bendAngle
    {"fraction of the axis length", 0, 1, meaningless, "2\n0 0.2\n60 0.5"},  // bendZoneLength
    {"degrees", -720, 720, meaningless, "2\n0 0\n60 180"},                   // torsionAngle
    {"fraction of the axis length", 0, 1, meaningless, "0.1"},               // torsionStart
    {"fraction of the axis length", 0, 1, meaningless, "0.6"},               // torsionPeak
    {"category", 0, 100, anyInteger, "2"},                                   // tillerMaxCategory
    {"category", 0, 100, anyInteger, "2"},                                   // tillerMinCategory
    {"degrees", 0, 180, meaningless, "2\n0 10\n100 60"},                     // tillerAngle
    {"as the host uses it", -anyFloat, anyFloat, anyFloat, "1\n0 0.8"},      // tillerValue
    {"internode age (clock units)", 0, 1e9, largestAge, "30"},               // shrinkStart
    {"clock units", 0, 1e9, largestAge, "15"},                               // shrinkDuration
    {"factor", 0, 1, meaningless, "0.6"},                                    // diamShrinkRatio
    {"factor", 0, 1, meaningless, "0.9"},                                    // lengthShrinkRatio
};

}  // namespace

const EntryNotes& entryNotes(int number)
{
    if (number < 1 || number > parameterEntryCount)
        throw std::out_of_range("no parameter entry of that number");
    return notes[number - 1];
}

}  // namespace check
