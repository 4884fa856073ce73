// A parameter file's text from a plug-in object's fields, written so that the plug-in reads back the same bits.
#include "python/src/ParameterText.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "plugin/ParameterEntries.h"
#include "python/src/ParameterFields.h"
#include "tools/check/NumberText.h"
#include "tools/fit/Angles.h"

namespace pemlo_python {

namespace {

using fit::radiansPerDegree;

// Degree values near the quotient are tried this many steps either way; the one
// that reads as the radians lies within two.
constexpr int degreeSearchSteps = 4;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string entryName(int entry)
{
    return std::string(parameterEntryField(entry)) + " (entry " + std::to_string(entry) + ")";
}

// `where` only completes the message, as in ", pair 2 age"; it is empty for a plain number.
std::string writtenFloat(float value, int entry, const std::string& where)
{
    if (!std::isfinite(value)) {
        throw std::invalid_argument(entryName(entry) + where + " is " + floatText(value) +
                                    ", which a parameter file cannot hold");
    }
    return floatText(value);
}

// A space parts the label from its value, so a label with whitespace in it would blur where the
// value begins. It is refused like an empty one, and parameterText then writes the entry's own
// label.
bool isLabel(const std::string& label)
{
    if (label.empty()) return false;
    for (const char c : label) {
        // The cast matters for bytes above 127: where char is signed they are negative, and
        // isspace is undefined for those.
        if (std::isspace(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

// The product is formed in double and rounded to float once, at the end. nearestDegrees judges its
// candidates through this same function, so its search follows that rounding.
float radiansFromFile(float degrees) { return static_cast<float>(static_cast<double>(degrees) * radiansPerDegree); }

namespace {

// The single-precision degrees whose reading comes nearest `radians`, the first
// found of equals; none when the value is not finite or beyond any degree value.
std::optional<float> nearestDegrees(float radians)
{
    if (!std::isfinite(radians)) return std::nullopt;
    const float quotient = static_cast<float>(static_cast<double>(radians) / radiansPerDegree);
    // Degrees are larger numbers than the radians they stand for, so finite radians near the top
    // of the float range have no finite quotient.
    if (!std::isfinite(quotient)) return std::nullopt;
    std::optional<float> best;
    double bestDistance = INFINITY;
    float down = quotient;
    float up = quotient;
    // Step 0 tries the quotient itself, twice; steps 1 to 4 try one float further down and up each
    // time, nine values in all. The strict comparison lets the quotient win a tie with its
    // neighbours, and the lower neighbour win over the upper.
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

}  // namespace

std::optional<float> fileDegrees(float radians)
{
    const std::optional<float> degrees = nearestDegrees(radians);
    // The nearest value may still miss. An exact one among the candidates has distance 0 and so is
    // the one returned here; the bit test then tells it from a near miss.
    if (degrees && sameBits(radiansFromFile(*degrees), radians)) return degrees;
    return std::nullopt;
}

float nearestFileRadians(float radians)
{
    const std::optional<float> degrees = nearestDegrees(radians);
    return degrees ? radiansFromFile(*degrees) : radians;
}

// Writes the entries in order, then reads the finished text back and returns it only if every
// field matches. A value that cannot be written throws on the way, so no partial text reaches the
// caller.
std::string parameterText(const PemloPlugin& plugin, const EntryLabels& entryLabels)
{
    std::ostringstream out;
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        const ParameterEntry& field = parameterEntry(entry);
        out << (isLabel(entryLabels[entry]) ? entryLabels[entry] : std::string(field.label));
        switch (field.kind) {
            case EntryKind::category: out << ' ' << plugin.*field.categoryField << '\n'; break;
            case EntryKind::number: out << ' ' << writtenFloat(plugin.*field.numberField, entry, "") << '\n'; break;
            case EntryKind::table: {
                const std::vector<couple>& points = (plugin.*field.tableField).points;
                // The count stands before the pairs, so an empty table is its label and 0 with no
                // lines after it.
                out << ' ' << points.size() << '\n';
                for (std::size_t i = 0; i < points.size(); ++i) {
                    const std::string where = ", pair " + std::to_string(i + 1);
                    float y = points[i].y;
                    // In these tables y is in radians in the object and in degrees in the text; x
                    // is written unchanged in every table.
                    if (field.angles) {
                        const std::optional<float> degrees = fileDegrees(y);
                        if (!degrees) {
                            throw std::invalid_argument(entryName(entry) + where + " holds " + floatText(y) +
                                                        " radians, which no degree value in a parameter file gives");
                        }
                        y = *degrees;
                    }
                    out << writtenFloat(points[i].x, entry, where + " age") << ' '
                        << writtenFloat(y, entry, where + " value") << '\n';
                }
                break;
            }
        }
    }
    const std::string text = out.str();

    // The text is only as good as what the plug-in's own reader makes of it.
    std::istringstream in(text);
    ParameterReadReport report;
    char owner;
    PemloPlugin reread(in, &owner, report);
    // The comparison is by bits, so even a -0.0 that came back as 0.0 is refused.
    if (report.failed() || report.entriesRead != parameterEntryCount || !sameParameters(plugin, reread)) {
        throw std::logic_error("the parameter text written does not read back to the same values");
    }
    return text;
}

}  // namespace pemlo_python
