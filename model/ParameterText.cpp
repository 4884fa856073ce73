// Writing parameter files: the one writer, whose text the reader turns back into the same bits.
#include "model/ParameterText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "model/ParameterFile.h"

namespace model {

namespace {

// Degree values near the quotient are tried this many steps either way; the one
// that reads as the radians lies within two.
constexpr int degreeSearchSteps = 4;

// Compares the bytes because == would call 0.0 and -0.0 equal and a NaN unequal to itself;
// fileDegrees promises the same bits, not just the same value.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string entryName(int entry)
{
    return std::string(parameterEntryField(entry)) + " (entry " + std::to_string(entry) + ")";
}

// Gate for every float that goes into the text: infinities and NaN throw, with entry and place in
// the message. Some callers drop the returned text and call it only for that check.
std::string writtenFloat(float value, int entry, const std::string& where)
{
    if (!std::isfinite(value)) {
        throw std::invalid_argument(entryName(entry) + where + " is " + fileNumber(value) +
                                    ", which a parameter file cannot hold");
    }
    return fileNumber(value);
}

// The reader takes a label with >>, which stops at the first blank. A label "leaf max" would leave
// "max" where the number is expected, and an empty one would let the number be read as the label.
bool isLabel(const std::string& label)
{
    if (label.empty()) return false;
    for (const char c : label) {
        // The cast is needed because isspace is undefined for negative char values, which bytes
        // above 127 can be.
        if (std::isspace(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The single-precision degrees whose reading comes nearest `radians`, the first
// found of equals; none when the value is not finite or beyond any degree value.
std::optional<float> nearestDegrees(float radians)
{
    if (!std::isfinite(radians)) return std::nullopt;
    // Divides in double and rounds once to float. A large finite angle can still overflow to
    // infinity here, so the quotient gets its own check.
    const float quotient = static_cast<float>(static_cast<double>(radians) / radiansPerDegree);
    if (!std::isfinite(quotient)) return std::nullopt;
    std::optional<float> best;
    double bestDistance = INFINITY;
    float down = quotient;
    float up = quotient;
    // Step 0 tries the quotient itself, twice, and steps 1 to 4 try its float neighbours on both
    // sides, nine distinct candidates in all. The strict < below keeps the earliest of equals, so
    // the candidate closest to the quotient wins, and the lower one within a step.
    for (int step = 0; step <= degreeSearchSteps; ++step) {
        for (const float candidate : {down, up}) {
            const float r = radiansFromFile(candidate);
            const double distance = std::fabs(static_cast<double>(r) - static_cast<double>(radians));
            if (std::isfinite(r) && distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
        down = std::nextafter(down, -INFINITY);
        up = std::nextafter(up, INFINITY);
    }
    return best;
}

// A table's pairs in the file's units, each value checked to be one a file can hold.
std::vector<couple> fileValues(const ParameterEntry& field, const std::vector<couple>& points)
{
    std::vector<couple> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Pairs are counted from 1 in messages, so points[0] is reported as "pair 1".
        const std::string where = ", pair " + std::to_string(i + 1);
        float y = points[i].y;
        if (field.angles) {
            const std::optional<float> degrees = fileDegrees(y);
            if (!degrees) {
                throw std::invalid_argument(entryName(field.number) + where + " holds " + fileNumber(y) +
                                            " radians, which no degree value in a parameter file gives");
            }
            y = *degrees;
        }
        // Called only to throw on a value that is not finite; y is in degrees by now for an angle
        // table, so the check sees what will be written.
        writtenFloat(points[i].x, field.number, where + " age");
        writtenFloat(y, field.number, where + " value");
        out.push_back(couple{points[i].x, y});
    }
    return out;
}

}  // namespace

std::optional<float> fileDegrees(float radians)
{
    // The nearest degree value may still read back one or more bits off, so it is accepted only
    // when the reader's own conversion returns exactly the given radians.
    const std::optional<float> degrees = nearestDegrees(radians);
    if (degrees && sameBits(radiansFromFile(*degrees), radians)) return degrees;
    return std::nullopt;
}

float nearestFileRadians(float radians)
{
    const std::optional<float> degrees = nearestDegrees(radians);
    return degrees ? radiansFromFile(*degrees) : radians;
}

std::string fileNumber(float value)
{
    // Without a format or precision, to_chars gives the shortest text that reads back exactly,
    // whatever the locale: 0.1f becomes "0.1". 64 characters are ample for that form, so the error
    // code is not looked at. It writes no terminating zero, hence the string is built up to r.ptr.
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::string categoryEntryText(const std::string& label, std::int64_t value)
{
    return label + ' ' + std::to_string(value) + '\n';
}

std::string numberEntryText(const std::string& label, float value)
{
    return label + ' ' + fileNumber(value) + '\n';
}

std::string tableEntryText(const std::string& label, const std::vector<couple>& values)
{
    // The count comes first because the reader takes exactly that many pairs. An empty table gives
    // just the label and 0; the pairs (0, 0) and (10, 45) give "2", "0 0" and "10 45" on three
    // lines, the first after the label.
    std::string text = label + ' ' + std::to_string(values.size()) + '\n';
    for (const couple& c : values) text += fileNumber(c.x) + ' ' + fileNumber(c.y) + '\n';
    return text;
}

std::string parameterText(const Parameters& parameters, const EntryLabels& entryLabels)
{
    std::string text;
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        const ParameterEntry& field = parameterEntry(entry);
        const std::string label = isLabel(entryLabels[entry]) ? entryLabels[entry] : std::string(field.label);
        switch (field.kind) {
            case EntryKind::category:
                text += categoryEntryText(label, parameters.*field.categoryField);
                break;
            case EntryKind::number:
                // Only the check matters here; numberEntryText formats the value itself.
                writtenFloat(parameters.*field.numberField, entry, "");
                text += numberEntryText(label, parameters.*field.numberField);
                break;
            case EntryKind::table:
                text += tableEntryText(label, fileValues(field, (parameters.*field.tableField).points));
                break;
        }
    }

    // The text is only as good as what the reader makes of it.
    std::istringstream in(text);
    Parameters reread;
    const ParameterReadReport report = readParameters(in, reread);
    // failed() alone is not enough: a text ending inside the optional entries 14 to 17 counts as a
    // normal end, so the number of entries read is tested too. The comparison is in radians, since
    // reading converts the angle tables back.
    if (report.failed() || report.entriesRead != parameterEntryCount || !sameParameters(parameters, reread)) {
        throw std::logic_error("the parameter text written does not read back to the same values");
    }
    return text;
}

}  // namespace model
