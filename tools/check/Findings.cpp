// What a modeller should know about a parameter file: errors, warnings and notes.
#include "tools/check/Findings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>  // std::snprintf
#include <locale>
#include <sstream>

#include "plugin/AxisQueries.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/NumberText.h"
#include "tools/check/QuotedWord.h"

namespace {

std::string field(int entry) { return parameterEntryField(entry); }

// "queries 75 and 77", from the two query numbers.
std::string queries(std::int32_t first, std::int32_t second)
{
    return "queries " + std::to_string(first) + " and " + std::to_string(second);
}

std::string query(std::int32_t id) { return "query " + std::to_string(id); }

const std::string leafQueries = queries(AxisQueries::leafMillion, AxisQueries::leafZero);
const std::string tillerQueries = queries(AxisQueries::tillerInsertionAngle, AxisQueries::tillerValue);

std::string entryName(int entry) { return "entry " + std::to_string(entry) + " (" + field(entry) + ")"; }

// A table's value in the unit the file writes it in.
std::string writtenValue(int entry, float y)
{
    return floatText(y) + (isAngleTableEntry(entry) ? " degrees" : "");
}

bool readsAsNumber(const std::string& word)
{
    std::istringstream in(word);
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    return !in.fail() && in.peek() == std::istringstream::traits_type::eof();
}

class FindingList {
public:
    explicit FindingList(const CheckedFile& file_) : file(file_) {}

    void add(FindingLevel level, int entry, int line, const std::string& message)
    {
        Finding finding;
        finding.level = level;
        finding.entry = entry;
        if (entry >= 1 && entry <= parameterEntryCount && file.entries[entry].labelRead) {
            finding.label = file.entries[entry].label;
        }
        finding.line = line;
        finding.message = message;
        found.push_back(finding);
    }

    int entryLine(int entry) const { return file.lineOf(file.entries[entry].labelOffset); }

    int pairLine(int entry, std::size_t pair) const
    {
        const EntryPlaces& places = file.entries[entry];
        if (pair >= places.pairOffsets.size()) return entryLine(entry);
        return file.lineOf(places.pairOffsets[pair]);
    }

    std::vector<Finding> found;

private:
    const CheckedFile& file;
};

void readStop(const CheckedFile& file, FindingList& list)
{
    const ParameterReadReport& report = file.report;
    const int entry = report.stopEntry;
    const EntryPlaces* places = entry >= 1 && entry <= parameterEntryCount ? &file.entries[entry] : nullptr;
    switch (report.stop) {
    case ParameterReadStop::complete:
        return;
    case ParameterReadStop::cannotOpen:
        list.add(FindingLevel::error, 0, 0,
                 "the file cannot be opened: the plug-in reads it as an empty file, with leaf categories 1 to 999, "
                 "no tiller category and every table empty, so every leaf element keeps its frame");
        return;
    case ParameterReadStop::readError:
        list.add(FindingLevel::error, entry, 0,
                 "the file cannot be read (a directory, or an input error): nothing from this entry on is read");
        return;
    case ParameterReadStop::endOfFile: {
        std::string where = "the file ends inside " + entryName(entry);
        if (places == nullptr || !places->labelRead) {
            where = "the file ends before " + entryName(entry);
        } else if (places->valueOffset < 0) {
            where += isTableEntry(entry) ? ", after its label and before its count" : ", after its label and before its value";
        } else if (isTableEntry(entry)) {
            where += ", after " + std::to_string(places->written.size()) + " of its " +
                     std::to_string(places->declaredCount) + " pairs";
        }
        list.add(FindingLevel::error, entry, file.lastItemLine(),
                 where + ": entries " + std::to_string(entry) + " to 13 do not get the file's values "
                 "(a table keeps the pairs read whole, the others stay empty)");
        return;
    }
    case ParameterReadStop::notANumber:
    case ParameterReadStop::outOfRange: {
        const std::string item = places != nullptr && !places->failedItem.empty() ? places->failedItem : "item";
        const int line = file.lineOf(report.wordOffset);
        if (report.stop == ParameterReadStop::notANumber) {
            list.add(FindingLevel::error, entry, line,
                     "the word " + quotedWord(report.word) + " stands where the " + item + " of " + field(entry) +
                         " must be a number: nothing from there on is read");
        } else {
            const char* limit = item == "count" ? "a count must fit in 32 bits"
                                : (entry == 1 || entry == 2 || entry == 10 || entry == 11)
                                    ? "a category must fit in 64 bits"
                                    : "a float must lie within single precision";
            list.add(FindingLevel::error, entry, line,
                     quotedWord(report.word) + ", the " + item + " of " + field(entry) + ", is beyond its range (" + limit +
                         "): nothing from there on is read");
        }
        return;
    }
    }
}

void ranges(const CheckedFile& file, FindingList& list)
{
    const PemloPlugin& p = *file.plugin;
    if (file.fromFile(2) && p.leafMinCategory > p.leafMaxCategory) {
        list.add(FindingLevel::error, 2, list.entryLine(2),
                 "leafMinCategory " + std::to_string(p.leafMinCategory) + " is above leafMaxCategory " +
                     std::to_string(p.leafMaxCategory) +
                     ": no category is a leaf, so no element is bent, twisted or shrunk and " + leafQueries +
                     " are never answered");
    }
    if (file.fromFile(11) && p.tillerMinCategory > p.tillerMaxCategory) {
        list.add(FindingLevel::error, 11, list.entryLine(11),
                 "tillerMinCategory " + std::to_string(p.tillerMinCategory) + " is above tillerMaxCategory " +
                     std::to_string(p.tillerMaxCategory) +
                     ": no category is a tiller, so " + tillerQueries + " are never answered");
    }
    const bool bothNonEmpty = file.fromFile(11) && p.leafMinCategory <= p.leafMaxCategory &&
                              p.tillerMinCategory <= p.tillerMaxCategory;
    if (bothNonEmpty) {
        const std::int64_t low = std::max(p.leafMinCategory, p.tillerMinCategory);
        const std::int64_t high = std::min(p.leafMaxCategory, p.tillerMaxCategory);
        if (low <= high) {
            list.add(FindingLevel::note, 11, list.entryLine(11),
                     "categories " + std::to_string(low) + " to " + std::to_string(high) +
                         " are both leaf and tiller categories: tiller answers win, so their " + tillerQueries +
                         " come from the tiller tables and " + leafQueries + " go unanswered; their elements are still bent, "
                         "twisted and shrunk as leaves");
        }
    }
}

void emptyTables(const CheckedFile& file, FindingList& list)
{
    const PemloPlugin& p = *file.plugin;
    // A table matters only where some axis can consult it.
    const bool leavesExist = !(file.fromFile(2) && p.leafMinCategory > p.leafMaxCategory);
    const bool tillersExist = file.fromFile(11) && p.tillerMinCategory <= p.tillerMaxCategory;
    const std::string keepFrame = " (the look-up fails for them, so the position handler leaves their record as it "
                                  "came, neither bent nor twisted)";
    if (leavesExist && file.fromFile(5) && p.bendAngle.points.empty()) {
        list.add(FindingLevel::error, 5, list.entryLine(5),
                 "bendAngle is empty: leaf elements past the bending zone start keep their frame" + keepFrame);
    }
    if (leavesExist && file.fromFile(6) && p.bendZoneLength.points.empty()) {
        list.add(FindingLevel::error, 6, list.entryLine(6),
                 "bendZoneLength is empty: every leaf element keeps its frame (every bending look-up fails, so the "
                 "position handler fails and leaves the record as it came)");
    }
    // With the start at or past the tip no element up to the tip reads the table.
    const bool torsionRead = !(file.fromFile(8) && p.torsionStart >= 1.0f);
    if (leavesExist && torsionRead && file.fromFile(7) && p.torsionAngle.points.empty()) {
        list.add(FindingLevel::error, 7, list.entryLine(7),
                 "torsionAngle is empty: leaf elements past the torsion start keep their frame" + keepFrame);
    }
    if (tillersExist && file.fromFile(12) && p.tillerAngle.points.empty()) {
        list.add(FindingLevel::error, 12, list.entryLine(12),
                 "tillerAngle is empty: " + query(AxisQueries::tillerInsertionAngle) +
                     " for a tiller axis fails and keeps the host's value");
    }
    if (tillersExist && file.fromFile(13) && p.tillerValue.points.empty()) {
        list.add(FindingLevel::error, 13, list.entryLine(13),
                 "tillerValue is empty: " + query(AxisQueries::tillerValue) +
                     " for a tiller axis fails and keeps the host's value");
    }
}

void abscissae(const CheckedFile& file, FindingList& list)
{
    for (int entry = 1; entry <= 13; ++entry) {
        if (!isTableEntry(entry) || !file.fromFile(entry)) continue;
        const std::vector<couple>& pairs = file.entries[entry].written;
        for (std::size_t k = 1; k < pairs.size(); ++k) {
            const couple& before = pairs[k - 1];
            const couple& here = pairs[k];
            if (here.x > before.x) continue;
            const std::string n = std::to_string(k + 1);
            const std::string m = std::to_string(k);
            std::string message;
            if (here.x == before.x) {
                message = "pairs " + m + " and " + n + " share the age " + floatText(here.x) +
                          ": the table steps there from " + writtenValue(entry, before.y) + " (the age itself) to " +
                          writtenValue(entry, here.y) + " (just above it)";
            } else {
                float largest = pairs[0].x;
                for (const couple& c : pairs) largest = std::max(largest, c.x);
                message = "the age " + floatText(here.x) + " of pair " + n +
                          " is below the age " + floatText(before.x) + " of pair " + m +
                          ": the look-up interpolates toward the first stored pair whose age is at or above the "
                          "one asked, so it never stops at pair " + n + ", and every age above " +
                          floatText(largest) + " gets the value of the last stored pair, " +
                          writtenValue(entry, pairs.back().y);
            }
            list.add(FindingLevel::warning, entry, list.pairLine(entry, k), message);
            break;  // the first fault tells the modeller where to look
        }
    }
}

void labels(const CheckedFile& file, FindingList& list)
{
    for (const ParameterEntryTrace& trace : file.report.labels) {
        if (!readsAsNumber(trace.label)) continue;
        list.add(FindingLevel::warning, trace.entry, file.lineOf(trace.offset),
                 "the label " + quotedWord(trace.label) + " of " + field(trace.entry) +
                     " reads as a number: the entries are probably shifted (a value or a pair too many or too "
                     "few before it)");
    }
}

void fileEnd(const CheckedFile& file, FindingList& list)
{
    const ParameterReadReport& report = file.report;
    if (report.stop != ParameterReadStop::complete) return;
    if (report.entriesRead == parameterEntryCount && report.endOffset >= 0) {
        const std::size_t next = file.text.find_first_not_of(" \t\n\v\f\r", static_cast<std::size_t>(report.endOffset));
        if (next != std::string::npos) {
            std::size_t end = file.text.find_first_of(" \t\n\v\f\r", next);
            if (end == std::string::npos) end = file.text.size();
            list.add(FindingLevel::warning, 0, file.lineOf(static_cast<long long>(next)),
                     "text after the last entry is never read, from " + quotedWord(file.text.substr(next, end - next)));
        }
        return;
    }
    // A label with no value at the end of the file: the plug-in silently keeps the default.
    const int dangling = report.entriesRead + 1;
    if (dangling >= firstOptionalParameterEntry && dangling <= parameterEntryCount && file.entries[dangling].labelRead) {
        list.add(FindingLevel::warning, dangling, list.entryLine(dangling),
                 "the file ends after the label of " + field(dangling) +
                     " with no value: it and the entries after it keep their defaults");
    }
}

void coefficients(const CheckedFile& file, FindingList& list)
{
    const PemloPlugin& p = *file.plugin;
    if (file.fromFile(4) && !(p.bendZoneShare >= 0.0f && p.bendZoneShare <= 1.0f)) {
        const std::string share = floatText(p.bendZoneShare);
        const std::string consequence =
            p.bendZoneShare > 1.0f ? "the stretch beyond the zone bends backwards, by (bendZoneShare - 1) of bendAngle"
                                   : "the zone bends backwards and the stretch beyond it by more than bendAngle";
        list.add(FindingLevel::warning, 4, list.entryLine(4),
                 "bendZoneShare " + share + " lies outside 0 to 1: " + consequence);
    }
    if (file.fromFile(3) && file.fromFile(6)) {
        // The law's own zone end on an axis of length 1.
        const std::vector<couple>& zone = p.bendZoneLength.points;
        std::vector<std::size_t> past;
        for (std::size_t i = 0; i < zone.size(); ++i) {
            const float zoneEnd = (0.5f * (zone[i].y * 1.0f)) + (p.bendZoneCenter * 1.0f);
            if (zoneEnd > 1.0f) past.push_back(i);
        }
        if (!past.empty()) {
            std::string ages;
            for (std::size_t i : past) {
                const float zoneEnd = (0.5f * (zone[i].y * 1.0f)) + (p.bendZoneCenter * 1.0f);
                if (!ages.empty()) ages += ", ";
                ages += floatText(zone[i].x) + " (zone end at " + floatText(zoneEnd) + " of the axis length)";
            }
            list.add(FindingLevel::warning, 6, list.pairLine(6, past.front()),
                     std::string("the bending zone reaches past the tip at ") + (past.size() > 1 ? "ages " : "age ") +
                         ages + ": no element lies beyond the zone, so its share beyond the zone is lost, and so is "
                                "the part of the zone past the tip");
        }
    }
    if (file.fromFile(8) && p.torsionStart >= 1.0f) {
        list.add(FindingLevel::warning, 8, list.entryLine(8),
                 "torsionStart " + floatText(p.torsionStart) + " is at or past the tip: no leaf element twists");
    } else if (file.fromFile(9) && p.torsionPeak < p.torsionStart) {
        const double share = (1.0 - static_cast<double>(p.torsionStart)) / (1.0 - static_cast<double>(p.torsionPeak));
        char shareText[32];
        std::snprintf(shareText, sizeof shareText, "%.3g", share);
        list.add(FindingLevel::warning, 9, list.entryLine(9),
                 "torsionPeak " + floatText(p.torsionPeak) + " lies before torsionStart " + floatText(p.torsionStart) +
                     ": every element past the start takes the falling side of the torsion law, so the rate is "
                     "highest right at the start and the axis twists by only " + shareText + " of torsionAngle");
    }
}

void shrinkValues(const CheckedFile& file, FindingList& list)
{
    const PemloPlugin& p = *file.plugin;
    const struct {
        int entry;
        float ratio;
        const char* size;
    } ratios[] = {{16, p.diamShrinkRatio, "diameter"}, {17, p.lengthShrinkRatio, "length"}};
    for (const auto& r : ratios) {
        if (!file.fromFile(r.entry)) continue;
        const std::string text = field(r.entry) + " " + floatText(r.ratio);
        if (r.ratio <= 0.0f) {
            list.add(FindingLevel::warning, r.entry, list.entryLine(r.entry),
                     text + " is 0 or below: shrunk elements end with a " + r.size + " of 0 or a negative one");
        } else if (r.ratio > 1.0f) {
            list.add(FindingLevel::warning, r.entry, list.entryLine(r.entry),
                     text + " is above 1: elements grow in " + r.size + " instead of shrinking");
        }
    }
    if (file.fromFile(14) && !(p.shrinkDuration > 0.0f)) {
        const bool given = file.fromFile(15);
        const std::string what = given ? "shrinkDuration " + floatText(p.shrinkDuration) + " gives the shrinking"
                                       : std::string("shrinkDuration is left out and takes its default 0, so the "
                                                     "shrinking has");
        list.add(FindingLevel::warning, given ? 15 : 14, list.entryLine(given ? 15 : 14),
                 what + " no ramp: from internode age " + floatText(p.shrinkStart) + " the full ratio applies at once");
    }
}

void angleTotals(const CheckedFile& file, FindingList& list)
{
    for (int entry : {5, 7}) {
        if (!file.fromFile(entry)) continue;
        const std::vector<couple>& pairs = file.entries[entry].written;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            if (!(std::fabs(pairs[k].y) > 360.0f)) continue;
            list.add(FindingLevel::note, entry, list.pairLine(entry, k),
                     field(entry) + " reaches " + floatText(pairs[k].y) + " degrees at age " + floatText(pairs[k].x) +
                         ", more than a full turn");
            break;
        }
    }
}

}  // namespace

const char* levelName(FindingLevel level)
{
    switch (level) {
    case FindingLevel::error:
        return "error";
    case FindingLevel::warning:
        return "warning";
    case FindingLevel::note:
        return "note";
    }
    return "note";
}

std::vector<Finding> findProblems(const CheckedFile& file)
{
    FindingList list(file);
    readStop(file, list);
    ranges(file, list);
    emptyTables(file, list);
    abscissae(file, list);
    labels(file, list);
    fileEnd(file, list);
    coefficients(file, list);
    shrinkValues(file, list);
    angleTotals(file, list);
    std::stable_sort(list.found.begin(), list.found.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return list.found;
}

int countLevel(const std::vector<Finding>& findings, FindingLevel level)
{
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [level](const Finding& f) { return f.level == level; }));
}
