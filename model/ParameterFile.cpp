// Reading a parameter file into model::Parameters, with the report of how far reading got.
#include "model/ParameterFile.h"

#include <cstdio>  // std::snprintf
#include <istream>
#include <locale>
#include <streambuf>

#include "model/FileAngles.h"

namespace {

// The longest word a diagnostic quotes; one character more is kept to tell it was cut.
constexpr std::size_t longestQuotedWord = 40;

// Passes every character of the caller's buffer through, counting those taken,
// so that an item's offset is known without asking the stream (a system call
// each time on a file), and keeping the characters of the item being read, so
// that a failed item can be quoted also from a stream that cannot seek back.
class CountingBuffer : public std::streambuf {
public:
    explicit CountingBuffer(std::streambuf* source_) : source(source_) {}

    long long taken() const { return count; }

    void startItem() { item.clear(); }
    const std::string& itemText() const { return item; }

protected:
    int_type underflow() override { return source->sgetc(); }

    int_type uflow() override
    {
        const int_type c = source->sbumpc();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            ++count;
            if (item.size() <= longestQuotedWord) item.push_back(traits_type::to_char_type(c));
        }
        return c;
    }

private:
    std::streambuf* source;
    long long count = 0;
    std::string item;
};

// Reads the items of one file in order and notes in the report where it stopped.
class EntryReader {
public:
    EntryReader(std::istream& in_, CountingBuffer& buffer_, long long base_, ParameterReadReport& report_,
                std::vector<ParameterItem>* items_)
        : in(in_),
          buffer(buffer_),
          base(base_),
          report(report_),
          items(items_),
          ctype(std::use_facet<std::ctype<char>>(std::locale::classic()))
    {
    }

    int currentEntry() const { return current; }

    long long offset() const { return base < 0 ? -1 : base + buffer.taken(); }

    bool label(int entry)
    {
        current = entry;
        if (atEnd()) return stopAtEnd(entry);
        ParameterEntryTrace trace;
        trace.entry = entry;
        trace.offset = offset();
        const long long before = buffer.taken();
        in >> trace.label;
        keep(entry, ParameterItemRole::label, trace.offset, before, 0.0);
        report.labels.push_back(std::move(trace));
        return true;
    }

    // Reads one number into `out`; `out` is untouched when the item cannot be read.
    template <class Number>
    bool number(int entry, ParameterItemRole role, Number& out)
    {
        if (atEnd()) return stopAtEnd(entry);
        const long long start = offset();
        const long long before = buffer.taken();
        buffer.startItem();
        Number value{};
        if (in >> value) {
            out = value;
            keep(entry, role, start, before, static_cast<double>(value));
            return true;
        }
        if (in.bad()) return stop(ParameterReadStop::readError, entry);
        // A failed extraction leaves zero for a field that is no number and the
        // largest value of the type, with its sign, for one beyond the range.
        const bool beyondRange = value != Number{};
        // Quote the whole item that failed: what the extraction took, then the
        // rest of the word.
        in.clear();
        while (buffer.itemText().size() <= longestQuotedWord) {
            const std::streambuf::int_type c = buffer.sgetc();
            if (std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof()) ||
                ctype.is(std::ctype_base::space, std::streambuf::traits_type::to_char_type(c))) {
                break;
            }
            buffer.sbumpc();
        }
        report.word = buffer.itemText();
        report.wordOffset = start;
        return stop(beyondRange ? ParameterReadStop::outOfRange : ParameterReadStop::notANumber, entry);
    }

    template <class Number>
    bool scalar(int entry, Number& field)
    {
        if (!label(entry) || !number(entry, ParameterItemRole::value, field)) return false;
        report.entriesRead = entry;
        return true;
    }

    bool table(int entry, Pemloparameter& table)
    {
        std::int32_t count = 0;
        if (!label(entry) || !number(entry, ParameterItemRole::count, count)) return false;
        const bool angles = parameterEntry(entry).angles;
        // The count is never trusted for memory: pairs are appended as they come.
        for (std::int32_t i = 0; i < count; ++i) {
            float x = 0.0f;
            float y = 0.0f;
            if (!number(entry, ParameterItemRole::age, x) ||
                !number(entry, ParameterItemRole::pairValue, y)) {
                return false;
            }
            if (angles) y = model::radiansFromFile(y);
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
        if (!number(entry, ParameterItemRole::value, field)) return false;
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

    void keep(int entry, ParameterItemRole role, long long start, long long before, double value)
    {
        if (items == nullptr) return;
        const long long length = buffer.taken() - before;
        items->push_back(ParameterItem{start, value, static_cast<std::uint32_t>(length),
                                       static_cast<std::uint8_t>(entry), role});
    }

    std::istream& in;
    CountingBuffer& buffer;
    const long long base;
    ParameterReadReport& report;
    std::vector<ParameterItem>* items;
    const std::ctype<char>& ctype;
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

void readEntries(EntryReader& r, model::Parameters& p, ParameterReadReport& report)
{
    for (int entry = 1; entry < firstOptionalParameterEntry; ++entry) {
        const ParameterEntry& e = parameterEntry(entry);
        const bool read = e.kind == EntryKind::table      ? r.table(entry, p.*e.tableField)
                          : e.kind == EntryKind::category ? r.scalar(entry, p.*e.categoryField)
                                                          : r.scalar(entry, p.*e.numberField);
        if (!read) return;
    }
    for (int entry = firstOptionalParameterEntry; entry <= parameterEntryCount; ++entry) {
        if (!r.optional(entry, p.*parameterEntry(entry).numberField)) return;
    }
    report.endOffset = r.offset();
}

// Where reading starts in the caller's stream: asked once, as an offset base.
long long startOffset(std::istream& in)
{
    const std::streampos pos = in.tellg();
    if (pos == std::streampos(-1)) {
        in.clear();  // a stream that cannot tell its place is still readable
        return -1;
    }
    return static_cast<long long>(static_cast<std::streamoff>(pos));
}

// Hands the end and failure of reading back to the caller's stream, leaving its
// exception mask as it was and throwing nothing for them.
void passStateBack(std::istream& in, std::ios::iostate state)
{
    const std::ios::iostate mask = in.exceptions();
    in.exceptions(std::ios::goodbit);
    in.setstate(state);
    try {
        in.exceptions(mask);
    } catch (const std::ios_base::failure&) {
        // The caller's mask is back; the state it matches was reported already.
    }
}

ParameterReadReport read(std::istream& in, model::Parameters& p, std::vector<ParameterItem>* items)
{
    ParameterReadReport report;
    // A host that set a global locale with a decimal comma must not change what a file means.
    in.imbue(std::locale::classic());
    if (in.rdbuf() == nullptr) {
        report.stop = ParameterReadStop::readError;
        report.stopEntry = leafMaxCategoryEntry;
        return report;
    }
    const long long base = startOffset(in);
    CountingBuffer buffer(in.rdbuf());
    std::istream counted(&buffer);
    counted.imbue(std::locale::classic());
    // Only badbit: the reader looks at the end of the file and failed items itself,
    // and what the buffer throws (memory running out) reaches the caller.
    counted.exceptions(std::ios::badbit);
    EntryReader r(counted, buffer, base, report, items);
    try {
        readEntries(r, p, report);
    } catch (const std::ios_base::failure&) {
        // The buffer failed (a directory, an I/O error): what was read stays.
        report.stop = ParameterReadStop::readError;
        report.stopEntry = r.currentEntry();
    }
    passStateBack(in, counted.rdstate() & (std::ios::eofbit | std::ios::badbit));
    return report;
}

}  // namespace

bool ParameterReadReport::failed() const
{
    return stop != ParameterReadStop::complete;
}

const char* parameterEntryField(int entry)
{
    if (entry < 1 || entry > parameterEntryCount) return "";
    return parameterEntry(entry).field;
}

bool isAngleTableEntry(int entry)
{
    return entry >= 1 && entry <= parameterEntryCount && parameterEntry(entry).angles;
}

bool isTableEntry(int entry)
{
    return entry >= 1 && entry <= parameterEntryCount && parameterEntry(entry).kind == EntryKind::table;
}

ParameterReadReport readParameters(std::istream& in, model::Parameters& p)
{
    return read(in, p, nullptr);
}

ParameterReadReport readParameters(std::istream& in, model::Parameters& p, std::vector<ParameterItem>& items)
{
    return read(in, p, &items);
}

std::string printableText(const std::string& text)
{
    return printable(text);
}

std::string quotedParameterWord(const std::string& word)
{
    return quotedWord(word);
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
