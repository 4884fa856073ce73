// Reading the plug-in's parameter file into a PemloPlugin's fields.
#include "plugin/ParameterFile.h"

#include <cstdint>
#include <cstdio>   // std::snprintf
#include <iomanip>  // std::setw
#include <istream>
#include <locale>

#include "plugin/Pemlo.h"

namespace {

const char* const entryFields[parameterEntryCount] = {
    "leafMaxCategory",   "leafMinCategory",   "bendZoneCenter", "bendZoneShare", "bendAngle",
    "bendZoneLength",    "torsionAngle",      "torsionStart",   "torsionPeak",   "tillerMaxCategory",
    "tillerMinCategory", "tillerAngle",       "tillerValue",    "shrinkStart",   "shrinkDuration",
    "diamShrinkRatio",   "lengthShrinkRatio",
};

constexpr double radiansPerDegree = 0.017453292519943295;

// The longest word a diagnostic quotes; one character more is read to tell it was cut.
constexpr std::size_t longestQuotedWord = 40;

long long offsetOf(std::istream& in)
{
    const std::streampos pos = in.tellg();
    if (pos == std::streampos(-1)) {
        in.clear();  // a stream that cannot tell its place is still readable
        return -1;
    }
    return static_cast<long long>(static_cast<std::streamoff>(pos));
}

// Reads the items of one file in order and notes in the report where it stopped.
class EntryReader {
public:
    EntryReader(std::istream& in_, ParameterReadReport& report_) : in(in_), report(report_) {}

    int currentEntry() const { return current; }

    bool label(int entry)
    {
        current = entry;
        if (atEnd()) return stopAtEnd(entry);
        ParameterEntryTrace trace;
        trace.entry = entry;
        trace.offset = offsetOf(in);
        in >> trace.label;
        report.labels.push_back(trace);
        return true;
    }

    // Reads one number into `out`; `out` is untouched when the item cannot be read.
    template <class Number>
    bool number(int entry, Number& out)
    {
        if (atEnd()) return stopAtEnd(entry);
        const long long start = offsetOf(in);
        Number value{};
        if (in >> value) {
            out = value;
            return true;
        }
        if (in.bad()) return stop(ParameterReadStop::readError, entry);
        // A failed extraction leaves zero for a field that is no number and the
        // largest value of the type, with its sign, for one beyond the range.
        const bool beyondRange = value != Number{};
        // Quote the whole item that failed, from where it began.
        in.clear();
        if (start >= 0) in.seekg(start);
        std::string word;
        in >> std::setw(static_cast<int>(longestQuotedWord + 1)) >> word;
        report.word = word;
        report.wordOffset = start;
        return stop(beyondRange ? ParameterReadStop::outOfRange : ParameterReadStop::notANumber, entry);
    }

    template <class Number>
    bool scalar(int entry, Number& field)
    {
        if (!label(entry) || !number(entry, field)) return false;
        report.entriesRead = entry;
        return true;
    }

    bool table(int entry, Pemloparameter& table)
    {
        std::int32_t count = 0;
        if (!label(entry) || !number(entry, count)) return false;
        // The count is never trusted for memory: pairs are appended as they come.
        for (std::int32_t i = 0; i < count; ++i) {
            float x = 0.0f;
            float y = 0.0f;
            if (!number(entry, x) || !number(entry, y)) return false;
            if (isAngleTableEntry(entry)) y = static_cast<float>(static_cast<double>(y) * radiansPerDegree);
            table.points.push_back(couple{x, y});
        }
        report.entriesRead = entry;
        return true;
    }

    // An optional entry: the end of the file before its float is the normal end.
    bool optional(int entry, float& field)
    {
        if (atEnd() || !label(entry) || atEnd()) {
            if (in.bad()) stop(ParameterReadStop::readError, entry);
            return false;
        }
        if (!number(entry, field)) return false;
        report.entriesRead = entry;
        return true;
    }

private:
    bool atEnd()
    {
        in >> std::ws;
        return !in.good() || in.peek() == std::istream::traits_type::eof();
    }

    // The end of the items inside a required entry, or a stream that failed.
    bool stopAtEnd(int entry)
    {
        return stop(in.bad() ? ParameterReadStop::readError : ParameterReadStop::endOfFile, entry);
    }

    bool stop(ParameterReadStop why, int entry)
    {
        report.stop = why;
        report.stopEntry = entry;
        return false;
    }

    std::istream& in;
    ParameterReadReport& report;
    int current = 0;
};

// Escapes what would garble the line or its quotes; the same on every locale.
std::string printable(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'') {
            out += ch;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::string quotedWord(const std::string& word)
{
    if (word.size() <= longestQuotedWord) return "'" + printable(word) + "'";
    return "'" + printable(word.substr(0, longestQuotedWord)) + "'...";
}

}  // namespace

bool ParameterReadReport::failed() const
{
    return stop != ParameterReadStop::complete;
}

const char* parameterEntryField(int entry)
{
    if (entry < 1 || entry > parameterEntryCount) return "";
    return entryFields[entry - 1];
}

bool isAngleTableEntry(int entry)
{
    return entry == 5 || entry == 7 || entry == 12;
}

bool isTableEntry(int entry)
{
    return isAngleTableEntry(entry) || entry == 6 || entry == 13;
}

namespace {

// Makes the stream rethrow what its buffer throws, so that running out of memory
// while reading reaches the caller instead of passing for a read error; puts the
// caller's mask back however reading ends.
class RethrowingStream {
public:
    // Only badbit: the reader looks at the end of the file and failed items itself.
    explicit RethrowingStream(std::istream& in_) : in(in_), mask(in_.exceptions())
    {
        in.exceptions(std::ios::badbit);
    }
    ~RethrowingStream()
    {
        try {
            in.exceptions(mask);
        } catch (const std::ios_base::failure&) {
            // The caller's mask is back; the state it matches was reported already.
        }
    }
    RethrowingStream(const RethrowingStream&) = delete;
    RethrowingStream& operator=(const RethrowingStream&) = delete;

private:
    std::istream& in;
    const std::ios::iostate mask;
};

void readEntries(EntryReader& r, PemloPlugin& p, std::istream& in, ParameterReadReport& report)
{
    const bool required =
        r.scalar(1, p.leafMaxCategory) && r.scalar(2, p.leafMinCategory) && r.scalar(3, p.bendZoneCenter) &&
        r.scalar(4, p.bendZoneShare) && r.table(5, p.bendAngle) && r.table(6, p.bendZoneLength) &&
        r.table(7, p.torsionAngle) && r.scalar(8, p.torsionStart) && r.scalar(9, p.torsionPeak) &&
        r.scalar(10, p.tillerMaxCategory) && r.scalar(11, p.tillerMinCategory) &&
        r.table(12, p.tillerAngle) && r.table(13, p.tillerValue);
    if (!required) return;
    const bool all = r.optional(14, p.shrinkStart) && r.optional(15, p.shrinkDuration) &&
                     r.optional(16, p.diamShrinkRatio) && r.optional(17, p.lengthShrinkRatio);
    if (all) report.endOffset = offsetOf(in);
}

}  // namespace

ParameterReadReport readParameters(std::istream& in, PemloPlugin& p)
{
    ParameterReadReport report;
    // A host that set a global locale with a decimal comma must not change what a file means.
    in.imbue(std::locale::classic());
    EntryReader r(in, report);
    try {
        RethrowingStream rethrowing(in);
        readEntries(r, p, in, report);
    } catch (const std::ios_base::failure&) {
        // The buffer failed (a directory, an I/O error): what was read stays.
        report.stop = ParameterReadStop::readError;
        report.stopEntry = r.currentEntry();
    }
    return report;
}

std::string describeParameterProblem(const std::string& path, const ParameterReadReport& report)
{
    const std::string file = "PemloPlugin: parameter file '" + printable(path) + "'";
    char where[64];
    std::snprintf(where, sizeof where, "entry %d (%s)", report.stopEntry,
                  parameterEntryField(report.stopEntry));
    switch (report.stop) {
        case ParameterReadStop::complete:
            return std::string();
        case ParameterReadStop::cannotOpen:
            return file + " cannot be opened";
        case ParameterReadStop::readError: {
            // snprintf, not std::to_string: that would export one more unique object.
            char stopped[64];
            std::snprintf(stopped, sizeof stopped, "entry %d, %s", report.stopEntry,
                          parameterEntryField(report.stopEntry));
            return file + " cannot be read (stopped in " + std::string(stopped) + ")";
        }
        case ParameterReadStop::endOfFile:
            return file + " ends inside " + std::string(where);
        case ParameterReadStop::notANumber:
            return file + ": " + std::string(where) + " holds the word " + quotedWord(report.word) +
                   " where a number stands";
        case ParameterReadStop::outOfRange:
            return file + ": " + std::string(where) + " holds " + quotedWord(report.word) +
                   ", a number beyond its range";
    }
    return std::string();
}
