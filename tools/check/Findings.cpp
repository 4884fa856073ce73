// What a modeller should know about a parameter file: errors, warnings and notes.
#include "tools/check/Findings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>  // std::snprintf
#include <locale>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include "model/AxisQueries.h"
#include "support/NumberText.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/EntryNotes.h"
#include "tools/check/LawAges.h"

namespace check {

using support::doubleText;
using support::floatText;

namespace {

// Messages name an entry by its field, because the label written in the file may be any word at
// all.
std::string field(int entry)
{
    return parameterEntryField(entry);
}

// For entry 3 this gives "entry 3 (bendZoneCenter)": the number helps the modeller count places in
// the file, the field says what is set there.
std::string entryName(int entry)
{
    return "entry " + std::to_string(entry) + " (" + field(entry) + ")";
}

// "queries 75 and 77", from the two query numbers.
std::string queries(std::int32_t first, std::int32_t second)
{
    return "queries " + std::to_string(first) + " and " + std::to_string(second);
}

std::string query(std::int32_t id)
{
    return "query " + std::to_string(id);
}

// Built once at start-up, since ranges puts both pairs of query numbers into more than one
// message.
const std::string leafQueries = queries(AxisQueries::leafMillion, AxisQueries::leafZero);
const std::string tillerQueries = queries(AxisQueries::tillerInsertionAngle, AxisQueries::tillerValue);

// A table's value in the unit the file writes it in.
std::string writtenValue(int entry, float y)
{
    // y must come from an entry's written pairs, which keep angles in degrees as the file gives
    // them; the suffix would be wrong for a value held in another unit.
    return floatText(y) + (isAngleTableEntry(entry) ? " degrees" : "");
}

bool isBlank(char c)
{
    // The classic locale fixes the blanks to space, tab, newline, vertical tab, form feed and
    // carriage return, whatever global locale the process has set.
    return std::isspace(c, std::locale::classic());
}

// True when the whole word is one number: "45" passes, "45deg" does not because 'd' is left over,
// and an empty word fails at the extraction.
bool readsAsNumber(const std::string& word)
{
    std::istringstream in(word);
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    // The failure test has to come first: peeking at a stream that has already reached its end
    // sets the fail bit itself, so the other order would turn down "45".
    return !in.fail() && in.peek() == std::istringstream::traits_type::eof();
}

// Collects findings in the order the checks add them, with byte offsets but no line or column;
// placeFindings fills those in at the end. It keeps a reference to the checked file, which must
// outlive it.
class FindingList {
public:
    explicit FindingList(const CheckedFile& file_) : file(file_) {}

    // Entry 0 stands for the whole file and offset -1 for a finding without a place. The label is
    // copied from the file's own text, so it stays empty when that entry's label was not read.
    void add(FindingLevel level, int entry, long long offset, const std::string& message)
    {
        Finding finding;
        finding.level = level;
        finding.entry = entry;
        if (entry >= 1 && entry <= parameterEntryCount && file.entries[entry].labelRead) {
            finding.label = file.entries[entry].label;
        }
        finding.offset = offset;
        finding.message = message;
        found.push_back(finding);
    }

    // Gives -1 when the entry's label was not read, which later leaves the finding without a line.
    // The entry number is not checked here, so it must be a valid index of the entries array.
    long long entryOffset(int entry) const { return file.entries[entry].labelOffset; }

    // Pairs count from 0 here but from 1 in the messages. A pair with no recorded place falls back
    // to the entry's label, so the finding still points into the right entry.
    long long pairOffset(int entry, std::size_t pair) const
    {
        const EntryPlaces& places = file.entries[entry];
        if (pair >= places.pairOffsets.size()) return entryOffset(entry);
        return places.pairOffsets[pair];
    }

    // Checks note a finding's index here right after adding it (OutOfStep::finding), so nothing
    // may be removed or reordered before findProblems has used those indices to filter the list.
    std::vector<Finding> found;

private:
    const CheckedFile& file;
};

// Explains why the bytes were not checked. When it adds a finding, that is the sole one for the
// file, because findProblems runs the other checks just for readable files. No offset applies, so
// entry 0 and -1 are passed.
void fileProblem(const CheckedFile& file, FindingList& list)
{
    switch (file.problem) {
        case FileProblem::none:
            return;
        case FileProblem::cannotOpen:
            list.add(FindingLevel::error, 0, -1,
                     "the file cannot be opened: the plug-in reads it as an empty file, with leaf categories "
                     "1 to 999, "
                     "no tiller category and every table empty, so every leaf element keeps its frame");
            return;
        case FileProblem::cannotRead:
            list.add(FindingLevel::error, 0, -1,
                     "the file cannot be read (a directory, or an input error): the plug-in would stop where "
                     "reading "
                     "fails");
            return;
        case FileProblem::notAFile:
            // The reader's own words are quoted here because the refusal can have several reasons,
            // while the other cases have a fixed text.
            list.add(
                FindingLevel::error, 0, -1,
                "it is not checked: " + file.problemText +
                    " (a device such as /dev/zero never ends; a parameter file is a regular file or a pipe)");
            return;
        case FileProblem::tooLarge:
            list.add(FindingLevel::error, 0, -1,
                     "the file is larger than 64 MiB, the most the checker reads: it is not checked (a "
                     "parameter file "
                     "holds a few dozen lines; is this the right file?)");
            return;
    }
}

// Turns the place where the reader stopped into one error, worded by how far it got within the
// entry it stopped in.
void readStop(const CheckedFile& file, FindingList& list)
{
    const ParameterReadReport& report = file.report;
    const int entry = report.stopEntry;
    // Null when the stop belongs to no entry from 1 to 17, so the branches below must test it
    // before they look at labels, counts or pairs.
    const EntryPlaces* places = entry >= 1 && entry <= parameterEntryCount ? &file.entries[entry] : nullptr;
    switch (report.stop) {
        // A complete read is no problem here, and fileProblem speaks for a file that cannot be
        // opened.
        case ParameterReadStop::complete:
        case ParameterReadStop::cannotOpen:
            return;
        case ParameterReadStop::readError:
            list.add(FindingLevel::error, entry, -1,
                     "the file cannot be read (a directory, or an input error): nothing from this entry on "
                     "is read");
            return;
        // The tests go in reading order: label, then count or value, then pairs. A bendAngle table
        // that declares 3 pairs but ends after the second yields "inside entry 5 (bendAngle),
        // after 2 of its 3 pairs". An age whose value is absent does not count, since placeItems
        // has dropped it from the written pairs.
        case ParameterReadStop::endOfFile: {
            std::string where = "the file ends inside " + entryName(entry);
            if (places == nullptr || !places->labelRead) {
                where = "the file ends before " + entryName(entry);
            } else if (places->valueOffset < 0) {
                where += isTableEntry(entry) ? ", after its label and before its count"
                                             : ", after its label and before its value";
            } else if (isTableEntry(entry)) {
                where += ", after " + std::to_string(places->written.size()) + " of its " +
                         doubleText(places->declaredCount) + " pairs";
            }
            // The item that should follow has no place of its own, so the finding points at the
            // file's last non-blank byte. A blank file gives -1 and thus no line.
            list.add(FindingLevel::error, entry, file.lastItemOffset(),
                     where + ": entries " + std::to_string(entry) + " to " +
                         std::to_string(lastRequiredParameterEntry) +
                         " do not get the file's values "
                         "(a table keeps the pairs read whole, the others stay empty)");
            return;
        }
        case ParameterReadStop::notANumber:
        case ParameterReadStop::outOfRange: {
            // placeItems worked out which item failed, such as "count" or "age of pair 2"; the
            // plain word "item" covers a stop for which it recorded nothing.
            const std::string item =
                places != nullptr && !places->failedItem.empty() ? places->failedItem : "item";
            if (report.stop == ParameterReadStop::notANumber) {
                list.add(FindingLevel::error, entry, report.wordOffset,
                         "the word " + quotedParameterWord(report.word) + " stands where the " + item +
                             " of " + field(entry) + " must be a number: nothing from there on is read");
            } else {
                // The item is tested before the entry's kind: a table's count would otherwise fall
                // through to the wording meant for floats.
                const char* limit = item == "count" ? "a count must fit in 32 bits"
                                    : parameterEntry(entry).kind == EntryKind::category
                                        ? "a category must fit in 64 bits"
                                        : "a float must lie within single precision";
                list.add(FindingLevel::error, entry, report.wordOffset,
                         quotedParameterWord(report.word) + ", the " + item + " of " + field(entry) +
                             ", is beyond its range (" + limit + "): nothing from there on is read");
            }
            return;
        }
    }
}

// A number the stream read only in part: the rest of its word becomes the next
// item, so every later entry is read out of step. Returns the first such item, or null.
const ParameterItem* partialNumber(const CheckedFile& file, FindingList& list)
{
    // Compares where the reader's number ended with where the word in the text ends. For "0,4" the
    // item is "0" with length 1, the byte after it is a comma and not a blank, so the word is
    // "0,4" and ",4" is what the reader meets next.
    for (const ParameterItem& item : file.items) {
        // Labels may be any word, so there is no number in them that could be cut short.
        if (item.role == ParameterItemRole::label) continue;
        const std::size_t start = static_cast<std::size_t>(item.offset);
        const std::size_t end = start + item.length;
        // A number that ends at the end of the text is as whole as one followed by a blank. Past
        // this test at least one byte is left over, so left[0] below exists.
        if (end >= file.text.size() || isBlank(file.text[end])) continue;
        std::size_t wordEnd = end;
        while (wordEnd < file.text.size() && !isBlank(file.text[wordEnd])) ++wordEnd;
        const std::string word = file.text.substr(start, wordEnd - start);
        const std::string read = file.text.substr(start, item.length);
        const std::string left = file.text.substr(end, wordEnd - end);
        std::string why = "a number must stand alone, with a blank after it";
        if (left[0] == ',') {
            // Reached for a word such as "0,4", where a decimal comma split the number in two.
            why = "numbers use a dot for the decimal point, not a comma";
        } else if ((left[0] == 'x' || left[0] == 'X') && read.find_first_not_of("+-0") == std::string::npos) {
            // The part taken must consist of signs and zeros, so "0x1F" gets this hint, while
            // "10x" keeps the general one.
            why = "hexadecimal numbers are not read: write the number in decimal";
        }
        const char* what = item.role == ParameterItemRole::count       ? "count"
                           : item.role == ParameterItemRole::age       ? "age of a pair"
                           : item.role == ParameterItemRole::pairValue ? "value of a pair"
                                                                       : "value";
        list.add(FindingLevel::error, item.entry, item.offset,
                 quotedParameterWord(word) + " is read only in part: the plug-in takes " +
                     quotedParameterWord(read) + " as the " + what + " of " + field(item.entry) + " and " +
                     quotedParameterWord(left) + " as the next item; " + why +
                     ". Every later entry is read out of step, so the checker says "
                     "nothing more about them until this is fixed");
        // The first cut number is enough, as the items after it are already out of step. The
        // pointer refers into file.items and is good as long as the file is neither changed nor
        // destroyed.
        return &item;
    }
    return nullptr;
}

// Compares the category ranges as the plug-in holds them. An entry counts as read when its number
// is at most entriesRead, so having read a minimum proves that its maximum, the entry just before
// it, was read too.
void ranges(const CheckedFile& file, FindingList& list)
{
    const model::Parameters& p = *file.plugin;
    if (file.fromFile(leafMinCategoryEntry) && p.leafMinCategory > p.leafMaxCategory) {
        list.add(FindingLevel::error, leafMinCategoryEntry, list.entryOffset(leafMinCategoryEntry),
                 "leafMinCategory " + std::to_string(p.leafMinCategory) + " is above leafMaxCategory " +
                     std::to_string(p.leafMaxCategory) +
                     ": no category is a leaf, so no element is bent, twisted or shrunk and " + leafQueries +
                     " are never answered");
    }
    // An empty tiller range is a mere note, unlike an empty leaf range, because it is the way to
    // describe a plant without tillers.
    if (file.fromFile(tillerMinCategoryEntry) && p.tillerMinCategory > p.tillerMaxCategory) {
        list.add(FindingLevel::note, tillerMinCategoryEntry, list.entryOffset(tillerMinCategoryEntry),
                 "tillerMinCategory " + std::to_string(p.tillerMinCategory) + " is above tillerMaxCategory " +
                     std::to_string(p.tillerMaxCategory) + ": no category is a tiller, so " + tillerQueries +
                     " are never answered (as meant when the plant has no tillers)");
    }
    // Entry 11, tillerMinCategory, comes after the other three bounds, so this one test covers all
    // four. Empty ranges are left out because they cannot overlap and have been reported above.
    const bool bothNonEmpty = file.fromFile(tillerMinCategoryEntry) &&
                              p.leafMinCategory <= p.leafMaxCategory &&
                              p.tillerMinCategory <= p.tillerMaxCategory;
    if (bothNonEmpty) {
        // The overlap of two closed ranges runs from the higher minimum to the lower maximum.
        // Leaves 1 to 5 and tillers 4 to 8 share 4 to 5; leaves 1 to 3 and tillers 4 to 8 give 4
        // and 3, so low exceeds high and nothing is reported.
        const std::int64_t low = std::max(p.leafMinCategory, p.tillerMinCategory);
        const std::int64_t high = std::min(p.leafMaxCategory, p.tillerMaxCategory);
        if (low <= high) {
            list.add(FindingLevel::note, tillerMinCategoryEntry, list.entryOffset(tillerMinCategoryEntry),
                     "categories " + std::to_string(low) + " to " + std::to_string(high) +
                         " are both leaf and tiller categories: tiller answers win, so their " +
                         tillerQueries + " come from the tiller tables and " + leafQueries +
                         " go unanswered; their elements are still bent, twisted and shrunk as leaves");
        }
    }
}

// Reports tables that were read whole yet hold no pairs. A table the reader did not reach is empty
// as well, but that is a consequence of the stop which readStop reports, hence the fromFile test
// on each table.
void emptyTables(const CheckedFile& file, FindingList& list)
{
    const model::Parameters& p = *file.plugin;
    // A table matters only where some axis can consult it.
    const bool leavesExist = !(file.fromFile(leafMinCategoryEntry) && p.leafMinCategory > p.leafMaxCategory);
    // Stricter than the leaf test: the tiller range must have been read, because without it there
    // is no tiller category, whereas an unread leaf range keeps a default that is not empty.
    const bool tillersExist =
        file.fromFile(tillerMinCategoryEntry) && p.tillerMinCategory <= p.tillerMaxCategory;
    const std::string keepFrame =
        " (the look-up fails for them, so the position handler leaves their record as it "
        "came, neither bent nor twisted)";
    if (leavesExist && file.fromFile(bendAngleEntry) && p.bendAngle.points.empty()) {
        list.add(
            FindingLevel::error, bendAngleEntry, list.entryOffset(bendAngleEntry),
            "bendAngle is empty: leaf elements past the bending zone start keep their frame" + keepFrame);
    }
    if (leavesExist && file.fromFile(bendZoneLengthEntry) && p.bendZoneLength.points.empty()) {
        list.add(FindingLevel::error, bendZoneLengthEntry, list.entryOffset(bendZoneLengthEntry),
                 "bendZoneLength is empty: every leaf element keeps its frame (every bending look-up fails, "
                 "so the "
                 "position handler fails and leaves the record as it came)");
    }
    // With the start at or past the tip no element up to the tip reads the table.
    const bool torsionRead = !(file.fromFile(torsionStartEntry) && p.torsionStart >= 1.0f);
    // The table comes before torsionStart in the file, so it may be read when the start is not. In
    // that case torsionRead stays true and the empty table is still reported.
    if (leavesExist && torsionRead && file.fromFile(torsionAngleEntry) && p.torsionAngle.points.empty()) {
        list.add(FindingLevel::error, torsionAngleEntry, list.entryOffset(torsionAngleEntry),
                 "torsionAngle is empty: leaf elements past the torsion start keep their frame" + keepFrame);
    }
    if (tillersExist && file.fromFile(tillerAngleEntry) && p.tillerAngle.points.empty()) {
        list.add(FindingLevel::error, tillerAngleEntry, list.entryOffset(tillerAngleEntry),
                 "tillerAngle is empty: " + query(AxisQueries::tillerInsertionAngle) +
                     " for a tiller axis fails and keeps the host's value");
    }
    if (tillersExist && file.fromFile(tillerValueEntry) && p.tillerValue.points.empty()) {
        list.add(FindingLevel::error, tillerValueEntry, list.entryOffset(tillerValueEntry),
                 "tillerValue is empty: " + query(AxisQueries::tillerValue) +
                     " for a tiller axis fails and keeps the host's value");
    }
}

// Looks for the first place in each table where the age does not rise from one pair to the next,
// and explains what the look-up makes of it.
void abscissae(const CheckedFile& file, FindingList& list)
{
    for (int entry = 1; entry <= lastRequiredParameterEntry; ++entry) {
        if (!isTableEntry(entry) || !file.fromFile(entry)) continue;
        // Taken as written in the file and not from the plug-in's table, so that the messages
        // quote the modeller's own numbers and k also indexes the recorded pair offsets.
        const std::vector<couple>& pairs = file.entries[entry].written;
        for (std::size_t k = 1; k < pairs.size(); ++k) {
            const couple& before = pairs[k - 1];
            const couple& here = pairs[k];
            if (here.x > before.x) continue;
            const std::string n = std::to_string(k + 1);
            const std::string m = std::to_string(k);
            std::string message;
            // Equal ages make a step. With the pairs 0 0, 20 45 and 20 90, k is 2: pairs 2 and 3
            // share the age 20, where the table gives 45 degrees at 20 itself and 90 degrees just
            // above it.
            if (here.x == before.x) {
                message = "pairs " + m + " and " + n + " share the age " + floatText(here.x) +
                          ": the table steps there from " + writtenValue(entry, before.y) +
                          " (the age itself) to " + writtenValue(entry, here.y) + " (just above it)";
            } else {
                // The highest age need not be the last one here. With ages 0, 60 and 20, pair 3
                // falls back below pair 2, the largest age is 60, and any age above 60 gets pair
                // 3's value.
                float largest = pairs[0].x;
                for (const couple& c : pairs) largest = std::max(largest, c.x);
                message =
                    "the age " + floatText(here.x) + " of pair " + n + " is below the age " +
                    floatText(before.x) + " of pair " + m +
                    ": the look-up interpolates toward the first stored pair whose age is at or above the "
                    "one asked, so it never stops at pair " +
                    n + ", and every age above " + floatText(largest) +
                    " gets the value of the last stored pair, " + writtenValue(entry, pairs.back().y);
            }
            list.add(FindingLevel::warning, entry, list.pairOffset(entry, k), message);
            break;  // the first fault tells the modeller where to look
        }
    }
}

// The entry whose conventional label `label` is, or 0.
int entryWithLabel(const std::string& label)
{
    // The comparison is exact, letter case included. Entries count from 1, so 0 is free to mean
    // that the word is no usual label.
    for (int e = 1; e <= parameterEntryCount; ++e) {
        if (label == parameterEntry(e).label) return e;
    }
    return 0;
}

// Judges each label the reader took by the entry it was taken for. Labels do not steer the
// reading, but an unexpected one is the best sign that lines were swapped, added or lost.
void labels(const CheckedFile& file, FindingList& list)
{
    for (const ParameterEntryTrace& trace : file.report.labels) {
        const ParameterEntry& entry = parameterEntry(trace.entry);
        const std::string quoted = quotedParameterWord(trace.label);
        // Tested first and left with continue, so that an overlong label gets this one error and
        // no second finding about its wording.
        if (trace.label.size() > longestCheckedLabel) {
            list.add(FindingLevel::error, trace.entry, trace.offset,
                     "the label is " + std::to_string(trace.label.size()) +
                         " bytes long, more than the 4 KiB the checker accepts for a label: is this a "
                         "parameter file?");
            continue;
        }
        if (trace.label == entry.label) continue;
        const int other = entryWithLabel(trace.label);
        // Covers a usual label in any wrong place. When missingEntries reports the same label as a
        // gap, findProblems drops this warning, since it stands at the offset from which findings
        // are cut.
        if (other != 0) {
            list.add(FindingLevel::warning, trace.entry, trace.offset,
                     "the label " + quoted + " is that of " + entryName(other) + ", but it stands where " +
                         entryName(trace.entry) +
                         " is read: the lines are probably swapped or shifted (the reader "
                         "goes by position and ignores labels)");
        } else if (readsAsNumber(trace.label)) {
            // Typical when a table's count is too low. If it says 1 but the pairs 0 0 and 60 90
            // follow, the reader takes 60 as the label of the next entry and 90 as its first item.
            list.add(
                FindingLevel::warning, trace.entry, trace.offset,
                "the label " + quoted + " of " + field(trace.entry) +
                    " reads as a number: the entries are probably shifted (a value or a pair too many or too "
                    "few before it)");
        } else {
            // Just a note, because an unusual word changes nothing in how the entry is read.
            list.add(FindingLevel::note, trace.entry, trace.offset,
                     "the label " + quoted + " is not the usual '" + entry.label +
                         "': the reader ignores labels and takes this entry by its place");
        }
    }
}

// Where the file is read out of step from, and the finding that says why.
struct OutOfStep {
    long long offset = -1;
    // Needed beside the offset: a finding without a place has offset -1, which is below any real
    // offset, so the entry number is what tells whether it lies past the break.
    int entry = 0;
    std::size_t finding = 0;  // its index in the list
};

// One word stands alone, two become "a and b", three become "a, b and c", and an empty list gives
// an empty text.
std::string joinedWithAnd(const std::vector<std::string>& words)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    }
    return text;
}

// An entry left out: where entry e is read stands the usual label of a later
// entry, and the two did not merely swap places. Every later entry is then read
// one place (or more) early, and their findings would only repeat that.
bool missingEntries(const CheckedFile& file, FindingList& list, OutOfStep& step)
{
    // Goes through the labels as read and stops at the first that reveals a gap. The step is
    // written just when the result is true; otherwise the caller's value is left as it was.
    const std::vector<ParameterEntryTrace>& traces = file.report.labels;
    for (const ParameterEntryTrace& trace : traces) {
        const int later = entryWithLabel(trace.label);
        // Skips unusual labels, for which later is 0, as well as labels in their own place and
        // those of earlier entries, as none of these shows that something was left out.
        if (later <= trace.entry) continue;
        // Two entries changed places when the later entry's position carries this entry's label in
        // return. Nothing is missing then, and labels warns about both.
        const bool swapped = std::any_of(traces.begin(), traces.end(), [&](const ParameterEntryTrace& t) {
            return t.entry == later && t.label == parameterEntry(trace.entry).label;
        });
        if (swapped) continue;
        std::vector<std::string> missing;
        // If the label of entry 5 stands where entry 3 is read, entries 3 and 4 are the missing
        // ones; the later entry itself is present.
        for (int e = trace.entry; e < later; ++e) missing.push_back(parameterEntry(e).label);
        const bool one = missing.size() == 1;
        list.add(FindingLevel::error, trace.entry, trace.offset,
                 joinedWithAnd(missing) +
                     (one ? " is missing: the entries after it are shifted"
                          : " are missing: the entries after them are shifted") +
                     " (the label " + quotedParameterWord(trace.label) + " of " + entryName(later) +
                     " stands where " + entryName(trace.entry) +
                     " is read, and the reader goes by position). The checker says nothing more about the "
                     "entries from there on until " +
                     (one ? "it is" : "they are") + " added");
        // The finding just added is the last in the list, and its index lets findProblems keep it
        // while dropping what follows from it.
        step = {trace.offset, trace.entry, list.found.size() - 1};
        return true;
    }
    return false;
}

// A word starting with '#' among the items the reader takes: the file has no
// comment syntax, so the comment's words are read as entries.
bool commentWords(const CheckedFile& file, FindingList& list, OutOfStep& step)
{
    // Searches just the stretch of text that the reader went through, word by word, and reports
    // the first word that opens with '#'.
    const ParameterReadReport& report = file.report;
    // The words the reader took or stumbled on: a '#' past them does nothing.
    const bool complete =
        report.stop == ParameterReadStop::complete && report.entriesRead == parameterEntryCount;
    // The word must also have a known offset, since it sets the end of the search below.
    const bool failedOnWord =
        (report.stop == ParameterReadStop::notANumber || report.stop == ParameterReadStop::outOfRange) &&
        report.wordOffset >= 0;
    // The whole text is searched unless the reader's end is known. After a complete read of all
    // entries the search ends where the reader did, so a remark after the last entry is left to
    // fileEnd.
    std::size_t readEnd = file.text.size();
    if (complete && report.endOffset >= 0) readEnd = static_cast<std::size_t>(report.endOffset);
    // One byte past the start of the failing word, just enough to see whether that word opens with
    // '#' while keeping the words after it out of the search.
    if (failedOnWord) readEnd = static_cast<std::size_t>(report.wordOffset) + 1;
    // Keeps the loops below inside the text whatever offsets the report holds.
    readEnd = std::min(readEnd, file.text.size());
    std::size_t at = 0;
    // Moves over blanks and then over a whole word, so a '#' in the middle of a word, as in
    // "zone#1", is not taken for a comment.
    while (at < readEnd) {
        while (at < readEnd && isBlank(file.text[at])) ++at;
        if (at >= readEnd) return false;
        if (file.text[at] == '#') break;
        while (at < readEnd && !isBlank(file.text[at])) ++at;
    }
    if (at >= readEnd) return false;
    const long long offset = static_cast<long long>(at);
    int entry = report.stopEntry;
    // The last item at or before the '#' tells which entry it fell into. If the '#' was taken as a
    // label, that item has the same offset and names its entry; if it failed as a number, the item
    // before it does.
    for (const ParameterItem& item : file.items) {
        if (item.offset <= offset) entry = item.entry;
    }
    // With no item before the '#', the entry where reading stopped is used, or the first one, so
    // that the message and the later cut have a real entry to name.
    if (entry < 1) entry = report.stopEntry > 0 ? report.stopEntry : 1;
    // find gives a huge value when no newline follows, and the minimum turns that into the end of
    // the text.
    const std::size_t lineEnd = std::min(file.text.find('\n', at), file.text.size());
    // Copies at most 41 bytes, which keeps a very long line out of the message. The loop after it
    // removes trailing blanks, including the carriage return of a line that ends in both
    // characters.
    std::string comment = file.text.substr(at, std::min<std::size_t>(lineEnd - at, 41));
    while (!comment.empty() && isBlank(comment.back())) comment.pop_back();
    list.add(FindingLevel::error, entry, offset,
             "comments are not allowed: the reader takes " + quotedParameterWord(comment) +
                 " word by word as items, so " + entryName(entry) +
                 " and every entry after it are read out of step (only text after the last entry is never "
                 "read). The checker says nothing more about the entries from there on until the comment is "
                 "removed");
    step = {offset, entry, list.found.size() - 1};
    return true;
}

// Where the file's leaf range takes in the categories of the plant's main stem
// or tillers: the plug-in would bend, twist and shrink those axes as leaves.
void hostPlantCategories(const CheckedFile& file, const HostPlant& plant, FindingList& list)
{
    // The minimum is entry 2, so having it means the whole leaf range comes from the file. A range
    // left at its default is not compared with the plant.
    if (!file.fromFile(leafMinCategoryEntry)) return;
    const model::Parameters& p = *file.plugin;
    // Both ends belong to the range. An empty range, with its minimum above its maximum, takes in
    // no category, so ranges alone reports that case.
    const auto isLeaf = [&p](int category) {
        return p.leafMinCategory <= category && category <= p.leafMaxCategory;
    };
    std::vector<std::string> taken;
    if (isLeaf(plant.mainStemCategory)) {
        taken.push_back("the main stem's category " + std::to_string(plant.mainStemCategory));
    }
    // Tillers that share the main stem's category are not named a second time. With leaves 1 to 3,
    // a stem of 1 and tillers of 2, the warning names category 1 and category 2.
    if (plant.hasTillers && isLeaf(plant.tillerCategory) && plant.tillerCategory != plant.mainStemCategory) {
        taken.push_back("the tillers' category " + std::to_string(plant.tillerCategory));
    }
    if (taken.empty()) return;
    list.add(FindingLevel::warning, leafMinCategoryEntry, list.entryOffset(leafMinCategoryEntry),
             "the leaf range " + std::to_string(p.leafMinCategory) + " to " +
                 std::to_string(p.leafMaxCategory) + " takes in " + joinedWithAnd(taken) + " of " +
                 plant.origin + ": the plug-in bends, twists and shrinks those axes as if they were leaves");
}

// Looks at what follows a successful read: either text after the last entry, or a lone label where
// the optional entries break off.
void fileEnd(const CheckedFile& file, FindingList& list)
{
    const ParameterReadReport& report = file.report;
    if (report.stop != ParameterReadStop::complete || !file.readable()) return;
    // With all entries read, endOffset is where the reader left the text, and the first non-blank
    // byte from there on starts the unread part.
    if (report.entriesRead == parameterEntryCount && report.endOffset >= 0) {
        std::size_t next = static_cast<std::size_t>(report.endOffset);
        while (next < file.text.size() && isBlank(file.text[next])) ++next;
        if (next < file.text.size()) {
            std::size_t end = next;
            while (end < file.text.size() && !isBlank(file.text[end])) ++end;
            list.add(
                FindingLevel::warning, 0, static_cast<long long>(next),
                "text after the last entry is never read, from " +
                    quotedParameterWord(file.text.substr(next, std::min<std::size_t>(end - next, 41))) +
                    (file.text[next] == '#' ? " (comments are not allowed, but here it does no harm)" : ""));
        }
        // Once all entries are read there is no next entry whose label could be dangling.
        return;
    }
    // A label with no value at the end of the file: the plug-in silently keeps the default.
    const int dangling = report.entriesRead + 1;
    // The file may end among the optional entries and still count as complete. With 15 entries
    // read, dangling is 16, and a label recorded for diamShrinkRatio means its value is absent.
    // The upper bound is tested before the array is indexed.
    if (dangling >= firstOptionalParameterEntry && dangling <= parameterEntryCount &&
        file.entries[dangling].labelRead) {
        list.add(FindingLevel::warning, dangling, list.entryOffset(dangling),
                 "the file ends after the label of " + field(dangling) +
                     " with no value: it and the entries after it keep their defaults");
    }
}

// Checks the fractions and ratios of the bending and torsion laws for values that can be read but
// bend or twist in a surprising way.
void coefficients(const CheckedFile& file, FindingList& list)
{
    const model::Parameters& p = *file.plugin;
    // Written as the negation of "within 0 to 1", so a value that compares false with everything
    // would be reported too. Both ends are accepted.
    if (file.fromFile(bendZoneShareEntry) && !(p.bendZoneShare >= 0.0f && p.bendZoneShare <= 1.0f)) {
        const std::string share = floatText(p.bendZoneShare);
        // The stretch beyond the zone gets what the zone leaves over. A share of 1.2 leaves 1 -
        // 1.2 = -0.2 of bendAngle, hence a backward bend; a share of -0.2 leaves 1.2, more than
        // the full angle.
        const std::string consequence =
            p.bendZoneShare > 1.0f
                ? "the stretch beyond the zone bends backwards, by (bendZoneShare - 1) of bendAngle"
                : "the zone bends backwards and the stretch beyond it by more than bendAngle";
        list.add(FindingLevel::warning, bendZoneShareEntry, list.entryOffset(bendZoneShareEntry),
                 "bendZoneShare " + share + " lies outside 0 to 1: " + consequence);
    }
    if (file.fromFile(bendZoneCenterEntry) && file.fromFile(bendZoneLengthEntry)) {
        // The law's own zone end on an axis of length 1.
        const std::vector<couple>& zone = p.bendZoneLength.points;
        std::vector<std::size_t> past;
        // Stops after 10 ages, so that a long table does not produce an endless message.
        for (std::size_t i = 0; i < zone.size() && past.size() < 10; ++i) {
            // The zone extends half its length to each side of its centre. With the centre at 0.4,
            // a length of 0.5 ends at 0.65 and passes, while a length of 1.4 ends at 0.7 + 0.4 =
            // 1.1, past the tip.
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
            // One warning covers all the ages gathered and points at the first pair concerned.
            list.add(FindingLevel::warning, bendZoneLengthEntry,
                     list.pairOffset(bendZoneLengthEntry, past.front()),
                     std::string("the bending zone reaches past the tip at ") +
                         (past.size() > 1 ? "ages " : "age ") + ages +
                         ": no element lies beyond the zone, so its share beyond the zone is lost, and so is "
                         "the part of the zone past the tip");
        }
    }
    // Has to be tested before the peak: the share below divides by 1 - torsionPeak, and this
    // branch takes away the starts of 1 or more for which the formula has no meaning.
    if (file.fromFile(torsionStartEntry) && p.torsionStart >= 1.0f) {
        list.add(
            FindingLevel::warning, torsionStartEntry, list.entryOffset(torsionStartEntry),
            "torsionStart " + floatText(p.torsionStart) + " is at or past the tip: no leaf element twists");
    } else if (file.fromFile(torsionPeakEntry) && p.torsionPeak < p.torsionStart) {
        // Here the peak lies below the start and the start below 1, so the divisor is positive and
        // the share falls between 0 and 1. A start of 0.6 with a peak of 0.2 gives 0.4 / 0.8 =
        // 0.5: the axis twists by half of torsionAngle.
        const double share =
            (1.0 - static_cast<double>(p.torsionStart)) / (1.0 - static_cast<double>(p.torsionPeak));
        char shareText[32];
        // Three significant digits are plenty for the message and fit the buffer with room to
        // spare.
        std::snprintf(shareText, sizeof shareText, "%.3g", share);
        list.add(
            FindingLevel::warning, torsionPeakEntry, list.entryOffset(torsionPeakEntry),
            "torsionPeak " + floatText(p.torsionPeak) + " lies before torsionStart " +
                floatText(p.torsionStart) +
                ": every element past the start takes the falling side of the torsion law, so the rate is "
                "highest right at the start and the axis twists by only " +
                shareText + " of torsionAngle");
    }
}

void shrinkValues(const CheckedFile& file, FindingList& list)
{
    const model::Parameters& p = *file.plugin;
    // Lets both ratios go through the same tests, with the word for the size that each one scales.
    const struct {
        int entry;
        float ratio;
        const char* size;
    } ratios[] = {{diamShrinkRatioEntry, p.diamShrinkRatio, "diameter"},
                  {lengthShrinkRatioEntry, p.lengthShrinkRatio, "length"}};
    for (const auto& r : ratios) {
        // A ratio not given in the file keeps its default, about which the modeller needs no
        // advice.
        if (!file.fromFile(r.entry)) continue;
        const std::string text = field(r.entry) + " " + floatText(r.ratio);
        // A ratio of exactly 0 is reported, as the element vanishes; a ratio of exactly 1 passes
        // both tests and means no shrinking.
        if (r.ratio <= 0.0f) {
            list.add(
                FindingLevel::warning, r.entry, list.entryOffset(r.entry),
                text + " is 0 or below: shrunk elements end with a " + r.size + " of 0 or a negative one");
        } else if (r.ratio > 1.0f) {
            list.add(FindingLevel::warning, r.entry, list.entryOffset(r.entry),
                     text + " is above 1: elements grow in " + r.size + " instead of shrinking");
        }
    }
    // Applies once shrinkStart is given. The duration may be absent, since it is the next entry,
    // and its default of 0 then leads to the same sudden shrinking as a written 0.
    if (file.fromFile(shrinkStartEntry) && !(p.shrinkDuration > 0.0f)) {
        const bool given = file.fromFile(shrinkDurationEntry);
        const std::string what =
            given ? "shrinkDuration " + floatText(p.shrinkDuration) + " gives the shrinking"
                  : std::string(
                        "shrinkDuration is left out and takes its default 0, so the "
                        "shrinking has");
        // When the duration was left out it has no label to point at, so the warning goes to
        // shrinkStart instead.
        list.add(FindingLevel::warning, given ? shrinkDurationEntry : shrinkStartEntry,
                 list.entryOffset(given ? shrinkDurationEntry : shrinkStartEntry),
                 what + " no ramp: from internode age " + floatText(p.shrinkStart) +
                     " the full ratio applies at once");
    }
}

// Notes a bend or twist of more than one full turn, which can be intended but is often a slip. The
// first such pair of each table is enough.
void angleTotals(const CheckedFile& file, FindingList& list)
{
    for (int entry : {bendAngleEntry, torsionAngleEntry}) {
        if (!file.fromFile(entry)) continue;
        const std::vector<couple>& pairs = file.entries[entry].written;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            // Exactly 360 passes. A value beyond the entry's largest is skipped because hugeValues
            // reports it as an error, and the search goes on with the next pair.
            if (!(std::fabs(pairs[k].y) > 360.0f) || std::fabs(pairs[k].y) > entryNotes(entry).largest)
                continue;
            list.add(FindingLevel::note, entry, list.pairOffset(entry, k),
                     field(entry) + " reaches " + floatText(pairs[k].y) + " degrees at age " +
                         floatText(pairs[k].x) + ", more than a full turn");
            break;
        }
    }
}

// Angle tables written as if in radians: every value within ±3.2 (half a turn
// in radians), at least one of them not 0, where bends of a few degrees are rare.
void radiansForDegrees(const CheckedFile& file, FindingList& list)
{
    for (int entry = 1; entry <= lastRequiredParameterEntry; ++entry) {
        if (!isAngleTableEntry(entry) || !file.fromFile(entry)) continue;
        const std::vector<couple>& pairs = file.entries[entry].written;
        // A table with 0, 0.79 and 1.57 counts as small, while one with 0, 2 and 5 does not,
        // because 5 is above 3.2.
        const bool small =
            std::all_of(pairs.begin(), pairs.end(), [](const couple& c) { return std::fabs(c.y) <= 3.2f; });
        // A table of zeros reads the same in degrees and in radians, so it is not suspicious.
        const bool someBend =
            std::any_of(pairs.begin(), pairs.end(), [](const couple& c) { return c.y != 0.0f; });
        // The empty test matters because all_of is true for an empty table.
        if (pairs.empty() || !small || !someBend) continue;
        list.add(
            FindingLevel::warning, entry, list.entryOffset(entry),
            "every value of " + field(entry) +
                " lies within 3.2 of 0: they look like radians, but the file gives this table in degrees "
                "(90 for a right angle)");
    }
}

// Values whose size makes the plug-in's single-precision arithmetic overflow
// or lose all meaning; returns the entries found, so the law check below does
// not name them twice.
std::vector<int> hugeValues(const CheckedFile& file, FindingList& list)
{
    std::vector<int> flagged;
    const model::Parameters& p = *file.plugin;
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        const ParameterEntry& e = parameterEntry(entry);
        // Categories are 64-bit integers that take no part in the single-precision arithmetic, so
        // no size is too large for them here.
        if (!file.fromFile(entry) || e.kind == EntryKind::category) continue;
        const std::string limit = doubleText(entryNotes(entry).largest);
        if (e.kind == EntryKind::number) {
            // The entry's description holds a pointer to the field, which gives the value as the
            // plug-in keeps it, without a case for each entry.
            const float value = p.*e.numberField;
            if (!(std::fabs(value) > entryNotes(entry).largest)) continue;
            list.add(
                FindingLevel::error, entry, file.entries[entry].valueOffset,
                field(entry) + " " + floatText(value) + " is beyond " + limit +
                    " in size: the laws or the shrink multiply it with the host's lengths, angles and sizes "
                    "and overflow single precision or lose all meaning");
            flagged.push_back(entry);
            continue;
        }
        // The limits in EntryNotes are in the file's unit, so the values are compared as written,
        // angles in degrees.
        const std::vector<couple>& pairs = file.entries[entry].written;
        const std::size_t before = flagged.size();
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            // Ages share one limit across all tables, while the limit for values depends on the
            // entry. If a pair breaks both, the message speaks of its age.
            const bool hugeAge = std::fabs(pairs[k].x) > largestAge;
            const bool hugeValue = std::fabs(pairs[k].y) > entryNotes(entry).largest;
            if (!hugeAge && !hugeValue) continue;
            list.add(FindingLevel::error, entry, list.pairOffset(entry, k),
                     hugeAge ? "the age " + floatText(pairs[k].x) + " of pair " + std::to_string(k + 1) +
                                   " is beyond " + doubleText(largestAge) +
                                   " in size: the look-up's differences of ages overflow single precision"
                             : "the value " + writtenValue(entry, pairs[k].y) + " of pair " +
                                   std::to_string(k + 1) + " is beyond " + limit +
                                   " in size: the laws multiply it with the host's lengths "
                                   "and overflow single precision or lose all meaning");
            // Leaving the loop at the first bad pair gives one error for the table and puts its
            // entry into the list once.
            flagged.push_back(entry);
            break;
        }
        // The differences are worth checking only if no single number was too large; otherwise the
        // same table would be reported twice.
        if (flagged.size() > before) continue;
        // Values each within range whose difference does not fit: the look-up
        // between them computes (x - a.x) * (b.y - a.y), as the plug-in holds them.
        const std::vector<couple>& held = (p.*e.tableField).points;
        // The same k indexes the points held and the pairs written, which relies on a fully read
        // table having both in the same order and number.
        for (std::size_t k = 1; k < held.size(); ++k) {
            // For tillerValue a single value may be as large as a float can be. From -3e38 to 3e38
            // both values pass on their own, but the rise of 6e38 does not fit and becomes
            // infinite.
            const float rise = held[k].y - held[k - 1].y;
            const float run = held[k].x - held[k - 1].x;
            // The product has to fit as well: a rise of 1e38 is finite, but over a run of 100 it
            // would be 1e40.
            if (std::isfinite(rise) && std::isfinite(run * rise)) continue;
            list.add(FindingLevel::error, entry, list.pairOffset(entry, k),
                     "between pairs " + std::to_string(k) + " and " + std::to_string(k + 1) + ", from " +
                         writtenValue(entry, pairs[k - 1].y) + " to " + writtenValue(entry, pairs[k].y) +
                         ", the look-up's difference of values overflows single precision: the plug-in "
                         "answers an infinite value at the ages between them");
            flagged.push_back(entry);
            break;
        }
    }
    return flagged;
}

// The one of `entries` whose value at `age` lies furthest outside its sensible range.
int likeliestCause(const model::Parameters& p, const std::vector<int>& entries, float age)
{
    // The list must not be empty. Its first entry is the answer if no ratio can be compared.
    int worst = entries.front();
    double worstRatio = -1.0;
    for (int entry : entries) {
        const ParameterEntry& e = parameterEntry(entry);
        // The look-up runs on a copy, which leaves the parameters passed in untouched. An empty
        // table has no value to look up, so it keeps 0 and can hardly come out as the cause.
        Pemloparameter copy;
        double value = 0.0;
        if (e.kind == EntryKind::number) {
            value = p.*e.numberField;
        } else if (!(p.*e.tableField).points.empty()) {
            copy = p.*e.tableField;
            value = copy.getValue(age);
        }
        const EntryNotes& notes = entryNotes(entry);
        // The larger end of the sensible range serves as the yardstick, so entries with different
        // ranges become comparable.
        const double bound = std::max(std::fabs(notes.sensibleLow), std::fabs(notes.sensibleHigh));
        double ratio = std::fabs(value) / bound;
        // Very small values can be to blame too, since the laws may divide by them. With a bound
        // of 1, a value of 1e-12 scores 1e12 * 1e-6 = 1e6, whereas an ordinary 0.5 scores 2e-6
        // this way and keeps its plain ratio of 0.5.
        if (value != 0.0) ratio = std::max(ratio, bound / std::fabs(value) * 1e-6);  // a vanishing zone
        if (ratio > worstRatio) {
            worst = entry;
            worstRatio = ratio;
        }
    }
    return worst;
}

// Runs the laws and the shrink as the plug-in does, on an axis of length 1 cut
// into many elements, at every age of the leaf tables: a non-finite angle or
// size is an error at the entry most likely to blame.
void nonFiniteResults(const CheckedFile& file, const std::vector<int>& flagged, FindingList& list)
{
    // torsionPeak is entry 9, the last input of the two laws, so having read it means that the
    // others were read as well.
    if (!file.fromFile(torsionPeakEntry)) return;
    const model::Parameters& p = *file.plugin;
    constexpr int elements = 500;
    const float l = 1.0f / elements;
    // Pairs a law with the entries it depends on, which are the candidates for likeliestCause.
    // Once reported is set, the law is not run again.
    struct Law {
        bool bending;
        std::vector<int> inputs;
        bool reported;
    } laws[] = {{true, {bendZoneCenterEntry, bendZoneShareEntry, bendAngleEntry, bendZoneLengthEntry}, false},
                {false, {torsionAngleEntry, torsionStartEntry, torsionPeakEntry}, false}};
    for (Law& law : laws) {
        // An input that hugeValues has flagged already explains a non-finite result, so its law
        // counts as reported from the start.
        law.reported = std::any_of(law.inputs.begin(), law.inputs.end(), [&](int e) {
            return std::find(flagged.begin(), flagged.end(), e) != flagged.end();
        });
    }
    for (float age : lawAges(p, 64)) {
        // Made once for each age and shared by both laws and all positions along the axis.
        const model::Parameters frozen = model::frozenAt(p, age);
        for (Law& law : laws) {
            if (law.reported) continue;
            for (int i = 0; i <= elements; ++i) {
                // Each position is a product of its own and not a running sum, so rounding does
                // not build up; i runs to 500 inclusive so that the tip itself is tested.
                const float s = static_cast<float>(static_cast<double>(i) * static_cast<double>(l));
                float angle = 0.0f;
                try {
                    angle = law.bending ? frozen.computeBending(0, s, l, 1.0f, age)
                                        : frozen.computeTorsion(0, s, l, 1.0f, age);
                } catch (const std::out_of_range&) {
                    break;  // an empty table, reported on its own
                }
                if (std::isfinite(angle)) continue;
                const int cause = likeliestCause(p, law.inputs, age);
                list.add(
                    FindingLevel::error, cause, list.entryOffset(cause),
                    std::string(law.bending ? "the bending" : "the torsion") + " law gives " +
                        floatText(angle) + " at axis age " + floatText(age) + ", position " + floatText(s) +
                        " of an axis of length 1: " + field(cause) +
                        " is too large (or a zone too short) for single precision, and the host would place "
                        "the element nowhere");
                // One error per law is enough: the remaining positions and ages would mostly
                // repeat it.
                law.reported = true;
                break;
            }
        }
    }
    // The shrink, at its start, half-way and its end, on sizes from 1 to 1000.
    if (!file.fromFile(lengthShrinkRatioEntry) || p.leafMinCategory > p.leafMaxCategory) return;
    // As with the laws, a shrink entry already flagged as too large explains any bad size, so the
    // test is left out.
    for (int entry : {shrinkStartEntry, shrinkDurationEntry, diamShrinkRatioEntry, lengthShrinkRatioEntry}) {
        if (std::find(flagged.begin(), flagged.end(), entry) != flagged.end()) return;
    }
    const double start = p.shrinkStart;
    // The sum is formed in single precision before it is widened. With a start of 1e9 and a
    // duration of 15 it rounds back to 1e9, since floats of that size are 64 apart.
    const double end = static_cast<double>(p.shrinkStart + p.shrinkDuration);
    // A start of 30 and a duration of 15 are tested at the ages 30, 37.5 and 45.
    for (double age : {start, (start + end) / 2, end}) {
        for (double size : {1.0, 1000.0}) {
            for (geomType kind : {GEOM_DIAMETER, GEOM_LENGTH}) {
                const double shrunk = p.shrunk(kind, static_cast<float>(age), size);
                if (std::isfinite(shrunk)) continue;
                list.add(FindingLevel::error, shrinkDurationEntry, list.entryOffset(shrinkDurationEntry),
                         "the shrink gives a size of " + doubleText(shrunk) + " at internode age " +
                             doubleText(age) + ": shrinkDuration " + floatText(p.shrinkDuration) +
                             " is too short for single precision");
                return;
            }
        }
    }
}

// Line and column of every finding, in one pass over the file.
void placeFindings(const CheckedFile& file, std::vector<Finding>& findings)
{
    // Sorts indices and leaves the findings where they are, because their order tells which check
    // added them first, and findProblems relies on that for findings on one line.
    std::vector<std::size_t> order(findings.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return findings[a].offset < findings[b].offset; });
    int line = 1;
    std::size_t lineStart = 0;
    std::size_t at = 0;
    for (std::size_t index : order) {
        Finding& f = findings[index];
        // A finding without a place keeps the line and column it was created with.
        if (f.offset < 0) continue;
        const std::size_t target = std::min(static_cast<std::size_t>(f.offset), file.text.size());
        // The position is not reset between findings. This works because they are visited by
        // rising offset, and it keeps the cost to a single pass over the text.
        for (; at < target; ++at) {
            if (file.text[at] == '\n') {
                ++line;
                lineStart = at + 1;
            }
        }
        f.line = line;
        f.column = static_cast<int>(target - lineStart + 1);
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
    // Reached just for a value that is none of the enumerators, so that the caller still gets a
    // printable word.
    return "note";
}

// Runs the checks over one checked file, cuts the findings that merely follow from an earlier
// shift in the reading, then places and sorts the rest. A file that was not readable gives the one
// finding of fileProblem.
std::vector<Finding> findProblems(const CheckedFile& file, const HostPlant* plant)
{
    FindingList list(file);
    fileProblem(file, list);
    if (file.readable()) {
        // Gathers up to three reasons for reading out of step; the earliest in the file decides
        // where the cut falls.
        std::vector<OutOfStep> steps;
        OutOfStep step;
        // The block uses the last finding in the list, so it has to follow partialNumber directly,
        // before another check adds one.
        if (partialNumber(file, list) != nullptr) {
            const Finding& f = list.found.back();
            steps.push_back({f.offset, f.entry, list.found.size() - 1});
        }
        if (commentWords(file, list, step)) steps.push_back(step);
        if (missingEntries(file, list, step)) steps.push_back(step);
        readStop(file, list);
        ranges(file, list);
        emptyTables(file, list);
        abscissae(file, list);
        labels(file, list);
        fileEnd(file, list);
        coefficients(file, list);
        shrinkValues(file, list);
        angleTotals(file, list);
        radiansForDegrees(file, list);
        // The inner call finishes first, so its errors come earlier in the list and the entries it
        // flagged are known before the laws are run.
        nonFiniteResults(file, hugeValues(file, list), list);
        if (plant != nullptr) hostPlantCategories(file, *plant, list);
        if (!steps.empty()) {
            // From the first item read out of step on, findings only repeat its consequences.
            const OutOfStep first =
                *std::min_element(steps.begin(), steps.end(),
                                  [](const OutOfStep& a, const OutOfStep& b) { return a.offset < b.offset; });
            // Keeps the finding that explains the shift and those that lie before it in both
            // offset and entry. With the shift at offset 120 in entry 6, a finding at offset 40 in
            // entry 3 stays, one at offset 200 goes, and one for entry 9 without a place goes by
            // its entry number.
            std::vector<Finding> kept;
            for (std::size_t i = 0; i < list.found.size(); ++i) {
                const Finding& f = list.found[i];
                if (i == first.finding || (f.offset < first.offset && f.entry <= first.entry))
                    kept.push_back(f);
            }
            list.found = kept;
        }
    }
    // Has to come before the sort, which compares line numbers, and after the cut, so that dropped
    // findings are not placed.
    placeFindings(file, list.found);
    // A stable sort keeps findings on the same line in the order of the checks above.
    std::stable_sort(list.found.begin(), list.found.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return list.found;
}

bool findingsFail(const std::vector<Finding>& findings, bool strict)
{
    // Notes do not count towards failure. A file with one warning and no error passes normally and
    // fails when strict is set.
    return countLevel(findings, FindingLevel::error) > 0 ||
           (strict && countLevel(findings, FindingLevel::warning) > 0);
}

int countLevel(const std::vector<Finding>& findings, FindingLevel level)
{
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [level](const Finding& f) { return f.level == level; }));
}

}  // namespace check
