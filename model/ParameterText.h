// Writing parameter files: the one writer, whose text the reader turns back into the same bits.
#ifndef PEMLO_MODEL_PARAMETER_TEXT_H
#define PEMLO_MODEL_PARAMETER_TEXT_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/FileAngles.h"
#include "model/ParameterEntries.h"
#include "model/Parameters.h"

namespace model {

// The single-precision degrees that the reader turns into exactly `radians`,
// when there is one.
std::optional<float> fileDegrees(float radians);

// The value nearest `radians` that a file's angle can give (itself when it is
// one); `radians` unchanged when no finite degree value comes near it.
float nearestFileRadians(float radians);

// The shortest text that a float reading turns back into exactly `value`.
std::string fileNumber(float value);

// One entry's lines as the file holds them, values in the file's units (a
// table's angles in degrees): the label and the value, or the label and the
// count and then one pair to a line. Each line ends with '\n'.
std::string categoryEntryText(const std::string& label, std::int64_t value);
std::string numberEntryText(const std::string& label, float value);
std::string tableEntryText(const std::string& label, const std::vector<couple>& fileValues);

// Labels by entry, index 0 unused; an empty label takes the entry's conventional one.
using EntryLabels = std::array<std::string, parameterEntryCount + 1>;

// All 17 entries of `parameters`, one to a line, each table's pairs on lines of
// their own. Throws std::invalid_argument, naming the field, for a value that no
// file can give (not finite, or an angle that no degree value reads as), and
// std::logic_error if the text would not read back to the same bits.
std::string parameterText(const Parameters& parameters, const EntryLabels& labels = EntryLabels{});

}  // namespace model

#endif
