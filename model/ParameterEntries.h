// The seventeen entries of the parameter file, each described once: label, field, kind and default
// (docs/parameter-file.md says what each means; the checker keeps units and ranges,
// tools/check/EntryNotes.h).
#ifndef PEMLO_MODEL_PARAMETER_ENTRIES_H
#define PEMLO_MODEL_PARAMETER_ENTRIES_H

#include <cstdint>

#include "model/Parameters.h"

// What follows an entry's label in the file.
enum class EntryKind {
    category,  // one decimal integer, kept as a signed 64-bit integer
    number,    // one decimal number, kept as the nearest single-precision float
    table,     // a count, then that many (age, value) pairs of numbers
};

struct ParameterEntry {
    int number;         // its place in the file, 1 to 17
    const char* label;  // the conventional label, as in examples/pemlo.param; the reader ignores labels
    const char* field;  // the field it fills, in model::Parameters and in the plug-in object alike
    EntryKind kind;
    bool angles;         // a table whose values the file gives in degrees and the plug-in keeps in radians
    bool optional;       // may be left out at the end of the file, taking `defaultValue`
    float defaultValue;  // what the plug-in holds when an optional entry is left out

    // The field itself: exactly one of these is set, by `kind`.
    std::int64_t model::Parameters::*categoryField;
    float model::Parameters::*numberField;
    Pemloparameter model::Parameters::*tableField;
};

// Each entry's number, its place in the file, named after the field it fills.
enum ParameterEntryNumber : int {
    leafMaxCategoryEntry = 1,
    leafMinCategoryEntry,
    bendZoneCenterEntry,
    bendZoneShareEntry,
    bendAngleEntry,
    bendZoneLengthEntry,
    torsionAngleEntry,
    torsionStartEntry,
    torsionPeakEntry,
    tillerMaxCategoryEntry,
    tillerMinCategoryEntry,
    tillerAngleEntry,
    tillerValueEntry,
    shrinkStartEntry,
    shrinkDurationEntry,
    diamShrinkRatioEntry,
    lengthShrinkRatioEntry,
};

constexpr int parameterEntryCount = lengthShrinkRatioEntry;
constexpr int firstOptionalParameterEntry = shrinkStartEntry;
constexpr int lastRequiredParameterEntry = firstOptionalParameterEntry - 1;

// Entry 1 to 17, in file order; throws std::out_of_range for any other number.
const ParameterEntry& parameterEntry(int number);

// The largest magnitude of an age (a table's x) that the look-up can interpolate without overflow.
constexpr double largestAge = 1e30;

#endif
