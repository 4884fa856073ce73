// The checker's report as text: the values the plug-in will hold, then one line per finding.
#include "tools/check/TextReport.h"

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <string>

#include "support/InputFile.h"
#include "support/NumberText.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/EntryNotes.h"
#include "tools/check/Findings.h"

namespace check {

using support::floatText;

namespace {

// Turns a checked file and its findings into readable text on a stream. The value section walks
// the parameter entries in number order and picks a helper by the entry's kind; the findings
// section follows with one line each and a tally. The helpers read values through `file.plugin`,
// so printReport asks for the values only when the file was readable. Each helper starts its line
// with `name`, whose left alignment stays set on the stream and so also governs the number columns
// printed after it.
constexpr int nameWidth = 46;
constexpr int numberWidth = 14;

// An entry's name in its column, with at least one blank after it.
void name(std::ostream& out, const std::string& text)
{
    // The width pads but does not cut: a title of 45 characters or more is printed whole, and the
    // separate blank still keeps it apart from the value.
    out << "  " << std::left << std::setw(nameWidth - 1) << text << ' ';
}

// Empty for an entry that came from the file, so callers can append the result without a test of
// their own.
std::string notRead(const CheckedFile& file, int entry)
{
    return file.fromFile(entry) ? std::string() : "   (not read: reading stopped before it)";
}

// The limits are inclusive, so a minimum above the maximum leaves no category: 5 and 3 print "none
// (5 is above 3)". The reason is given only when the minimum came from the file. If the maximum
// was not read, its note stands for the whole line.
void range(std::ostream& out, const CheckedFile& file, const char* title, int maxEntry, int minEntry)
{
    const model::Parameters& p = *file.plugin;
    const std::int64_t high = p.*parameterEntry(maxEntry).categoryField;
    const std::int64_t low = p.*parameterEntry(minEntry).categoryField;
    name(out, title);
    if (low > high) {
        out << "none";
        if (file.fromFile(minEntry)) out << " (" << low << " is above " << high << ")";
    } else {
        out << low << " to " << high;
    }
    if (!file.fromFile(maxEntry)) {
        out << notRead(file, maxEntry);
    } else if (!file.fromFile(minEntry)) {
        out << "   (the minimum not read: reading stopped before it)";
    }
    out << '\n';
}

// The value shown is the one the plug-in holds, whether or not the file reached the entry. An
// optional entry names its source, while a required one gets a note only when it was not read.
void scalar(std::ostream& out, const CheckedFile& file, int entry)
{
    const ParameterEntry& e = parameterEntry(entry);
    const std::string value = floatText((*file.plugin).*e.numberField);
    name(out, file.entryTitle(entry));
    if (e.optional) {
        out << std::setw(numberWidth) << value << (file.fromFile(entry) ? "from the file" : "default")
            << '\n';
    } else {
        out << value << notRead(file, entry) << '\n';
    }
}

std::string columns(int entry)
{
    const ParameterEntry& e = parameterEntry(entry);
    return e.angles ? std::string("age, degrees, radians") : std::string("age, ") + entryNotes(entry).unit;
}

// Rows come from the points the plug-in holds. An angle table puts the number as written in the
// file between the age and the held value, matched by index, with "?" where no written number is
// kept.
void table(std::ostream& out, const CheckedFile& file, int entry)
{
    const std::vector<couple>& points = ((*file.plugin).*parameterEntry(entry).tableField).points;
    name(out, file.entryTitle(entry));
    out << points.size() << (points.size() == 1 ? " pair: " : " pairs: ") << columns(entry);
    // An incomplete table without points was never reached; one with points was begun, and the
    // rows below are those that were stored.
    if (!file.fromFile(entry))
        out << (points.empty() ? notRead(file, entry) : "   (cut short: the file ends or fails inside it)");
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

}  // namespace

// Entry numbers start at 1. The two minimum categories print nothing at their own turn, because
// the line of their maximum already covers them.
void printValues(std::ostream& out, const CheckedFile& file)
{
    out << "What the plug-in holds from "
        << (support::namesStandardStream(file.path) ? "standard input" : printableText(file.path)) << ":\n";
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        switch (parameterEntry(entry).kind) {
            case EntryKind::category:
                // A range is one line, from its maximum's entry.
                if (entry == leafMaxCategoryEntry)
                    range(out, file, "leaf categories (leaf_min to leaf_max)", leafMaxCategoryEntry,
                          leafMinCategoryEntry);
                if (entry == tillerMaxCategoryEntry)
                    range(out, file, "tiller categories (tiller_min to tiller_max)", tillerMaxCategoryEntry,
                          tillerMinCategoryEntry);
                break;
            case EntryKind::number:
                scalar(out, file, entry);
                break;
            case EntryKind::table:
                table(out, file, entry);
                break;
        }
    }
}

void printFindings(std::ostream& out, const CheckedFile& file, const std::vector<Finding>& findings)
{
    const std::string path = printableText(file.path);
    for (const Finding& f : findings) {
        out << path;
        if (f.line > 0) out << ':' << f.line;
        if (f.column > 0) out << ':' << f.column;
        out << ": " << levelName(f.level) << ": ";
        if (f.entry > 0) out << "entry " << f.entry << ", " << file.entryTitle(f.entry) << ": ";
        out << f.message << '\n';
    }
    const int errors = countLevel(findings, FindingLevel::error);
    const int warnings = countLevel(findings, FindingLevel::warning);
    const int notes = countLevel(findings, FindingLevel::note);
    out << errors << (errors == 1 ? " error, " : " errors, ") << warnings
        << (warnings == 1 ? " warning, " : " warnings, ") << notes << (notes == 1 ? " note" : " notes")
        << '\n';
}

void printReport(std::ostream& out, const CheckedFile& file, const std::vector<Finding>& findings)
{
    // A file that was not read gives no values of its own: the error alone.
    if (file.readable()) {
        printValues(out, file);
        out << '\n';
    }
    printFindings(out, file, findings);
}

}  // namespace check
