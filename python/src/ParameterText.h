// A parameter file's text from a plug-in object's fields, written so that the plug-in reads back the same bits.
#ifndef PEMLO_PYTHON_PARAMETER_TEXT_H
#define PEMLO_PYTHON_PARAMETER_TEXT_H

#include <array>
#include <optional>
#include <string>

#include "plugin/ParameterFile.h"
#include "plugin/Pemlo.h"

namespace pemlo_python {

// The radians the reader makes of a file's angle `degrees`.
float radiansFromFile(float degrees);

// The single-precision degrees that the reader turns into exactly `radians`,
// when there is one.
std::optional<float> fileDegrees(float radians);

// The value nearest `radians` that a file's angle can give (itself when it is
// one); `radians` unchanged when no finite degree value comes near it.
float nearestFileRadians(float radians);

// Labels by entry, index 0 unused; an empty label takes the entry's conventional one.
using EntryLabels = std::array<std::string, parameterEntryCount + 1>;

// All 17 entries of `plugin`, one to a line, each table's pairs on lines of their
// own. Throws std::invalid_argument, naming the field, for a value that no file
// can give (not finite, or an angle that no degree value reads as), and
// std::logic_error if the text would not read back to the same bits.
std::string parameterText(const PemloPlugin& plugin, const EntryLabels& labels);

}  // namespace pemlo_python

#endif
