// The checker's report as text: the values the plug-in will hold, then one line per finding.
#include "tools/check/TextReport.h"

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <string>

#include "tools/check/CheckedFile.h"
#include "tools/check/Findings.h"
#include "tools/check/NumberText.h"
#include "tools/check/QuotedWord.h"

namespace {

constexpr int nameWidth = 20;
constexpr int numberWidth = 14;

std::string notRead(const CheckedFile& file, int entry)
{
    return file.fromFile(entry) ? std::string() : "   (not read: reading stopped before it)";
}

void range(std::ostream& out, const CheckedFile& file, const char* name, std::int64_t low, std::int64_t high,
           int maxEntry, int minEntry)
{
    out << "  " << std::left << std::setw(nameWidth) << name << low << " to " << high;
    if (low > high) out << "   (empty: no category)";
    if (!file.fromFile(maxEntry)) {
        out << notRead(file, maxEntry);
    } else if (!file.fromFile(minEntry)) {
        out << "   (the minimum not read: reading stopped before it)";
    }
    out << '\n';
}

void scalar(std::ostream& out, const CheckedFile& file, int entry, float value)
{
    out << "  " << std::left << std::setw(nameWidth) << parameterEntryField(entry) << floatText(value)
        << notRead(file, entry) << '\n';
}

void table(std::ostream& out, const CheckedFile& file, int entry, const Pemloparameter& table, const char* columns)
{
    const std::vector<couple>& points = table.points;
    out << "  " << std::left << std::setw(nameWidth) << parameterEntryField(entry) << points.size()
        << (points.size() == 1 ? " pair: " : " pairs: ") << columns;
    if (!file.fromFile(entry)) out << (points.empty() ? notRead(file, entry) : "   (cut short: the file ends or fails inside it)");
    out << '\n';
    const std::vector<couple>& written = file.entries[entry].written;
    for (std::size_t i = 0; i < points.size(); ++i) {
        out << "      " << std::setw(numberWidth) << floatText(points[i].x);
        if (isAngleTableEntry(entry)) {
            out << std::setw(numberWidth) << (i < written.size() ? floatText(written[i].y) : "?");
        }
        out << floatText(points[i].y) << '\n';
    }
}

void optional(std::ostream& out, const CheckedFile& file, int entry, float value)
{
    out << "  " << std::left << std::setw(nameWidth) << parameterEntryField(entry) << std::setw(numberWidth)
        << floatText(value) << (file.fromFile(entry) ? "from the file" : "default") << '\n';
}

}  // namespace

void printValues(std::ostream& out, const CheckedFile& file)
{
    const PemloPlugin& p = *file.plugin;
    out << "What the plug-in holds from " << file.path << ":\n";
    range(out, file, "leaf categories", p.leafMinCategory, p.leafMaxCategory, 1, 2);
    scalar(out, file, 3, p.bendZoneCenter);
    scalar(out, file, 4, p.bendZoneShare);
    table(out, file, 5, p.bendAngle, "age, degrees, radians");
    table(out, file, 6, p.bendZoneLength, "age, fraction of the axis length");
    table(out, file, 7, p.torsionAngle, "age, degrees, radians");
    scalar(out, file, 8, p.torsionStart);
    scalar(out, file, 9, p.torsionPeak);
    range(out, file, "tiller categories", p.tillerMinCategory, p.tillerMaxCategory, 10, 11);
    table(out, file, 12, p.tillerAngle, "age, degrees, radians");
    table(out, file, 13, p.tillerValue, "age, value");
    optional(out, file, 14, p.shrinkStart);
    optional(out, file, 15, p.shrinkDuration);
    optional(out, file, 16, p.diamShrinkRatio);
    optional(out, file, 17, p.lengthShrinkRatio);
}

void printFindings(std::ostream& out, const CheckedFile& file, const std::vector<Finding>& findings)
{
    for (const Finding& f : findings) {
        out << file.path;
        if (f.line > 0) out << ':' << f.line;
        out << ": " << levelName(f.level) << ": ";
        if (f.entry > 0) {
            out << "entry " << f.entry << " (" << parameterEntryField(f.entry);
            if (!f.label.empty()) out << ", label " << quotedWord(f.label);
            out << "): ";
        }
        out << f.message << '\n';
    }
    const int errors = countLevel(findings, FindingLevel::error);
    const int warnings = countLevel(findings, FindingLevel::warning);
    const int notes = countLevel(findings, FindingLevel::note);
    out << errors << (errors == 1 ? " error, " : " errors, ") << warnings << (warnings == 1 ? " warning, " : " warnings, ")
        << notes << (notes == 1 ? " note" : " notes") << '\n';
}
