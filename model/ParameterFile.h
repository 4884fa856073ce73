// Reading a parameter file into model::Parameters, with the report of how far reading got.
#ifndef PEMLO_MODEL_PARAMETER_FILE_H
#define PEMLO_MODEL_PARAMETER_FILE_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "model/ParameterEntries.h"

enum class ParameterReadStop {
    complete,    // entry 17 was read, or the file ended inside the optional entries
    cannotOpen,  // the file could not be opened
    readError,   // the stream failed while reading (a directory, an I/O error)
    endOfFile,   // the file ended inside entries 1 to 13
    notANumber,  // a word stands where a number must
    outOfRange,  // a number beyond its type (a count beyond 32 bits, a float overflow)
};

// The name of each way of stopping, as pemlo-check's JSON report and the Python module give it.
constexpr const char* parameterReadStopName(ParameterReadStop stop)
{
    switch (stop) {
        case ParameterReadStop::complete:
            return "complete";
        case ParameterReadStop::cannotOpen:
            return "cannotOpen";
        case ParameterReadStop::readError:
            return "readError";
        case ParameterReadStop::endOfFile:
            return "endOfFile";
        case ParameterReadStop::notANumber:
            return "notANumber";
        case ParameterReadStop::outOfRange:
            return "outOfRange";
    }
    return "complete";
}

// One entry's label as it stood in the file.
struct ParameterEntryTrace {
    int entry = 0;
    std::string label;
    long long offset = -1;  // of the label from the start of the stream; -1 when the stream cannot tell
};

struct ParameterReadReport {
    ParameterReadStop stop = ParameterReadStop::complete;
    int stopEntry = 0;          // the entry in which reading stopped, 0 when nothing stopped it
    std::string word;           // the item that could not be read, cut after 41 characters
    long long wordOffset = -1;  // its offset from the start of the stream
    int entriesRead = 0;        // entries read whole, 0 to 17
    long long endOffset = -1;   // where reading ended after entry 17
    std::vector<ParameterEntryTrace> labels;

    // True when reading stopped on anything but a normal end: the end of the file
    // before entry 13 was complete, an item that is not a number of its kind, a
    // stream that failed. The end of the file inside entries 14 to 17 is normal.
    bool failed() const;
};

// What an item of the file is to the reader.
enum class ParameterItemRole : std::uint8_t { label, value, count, age, pairValue };

// One item the reader took from the file whole, in reading order.
struct ParameterItem {
    long long offset;  // of its first character from the start of the stream; -1 when the stream cannot tell
    double value;      // a number as written (an angle table's value in degrees); 0 for a label
    std::uint32_t length;  // the characters the reading took; a number may stop before the next blank
    std::uint8_t entry;    // 1 to 17
    ParameterItemRole role;
};

// The field that entry 1 to 17 fills ("leafMaxCategory", ...); "" for any other number.
const char* parameterEntryField(int entry);
// True for the three tables whose y values the file gives in degrees.
bool isAngleTableEntry(int entry);
// True for the entries that hold a table.
bool isTableEntry(int entry);

// Reads entries 1 to 17 from `in` into the fields of `parameters`, with the classic
// locale, and says how far it got. A field keeps its value where reading stopped
// before it; a table keeps the pairs read whole. The stream is asked for its
// place once, at the start; item offsets are counted from there as they are read.
ParameterReadReport readParameters(std::istream& in, model::Parameters& parameters);
// The same, also keeping every item read whole, for tools that say where things stand.
ParameterReadReport readParameters(std::istream& in, model::Parameters& parameters,
                                   std::vector<ParameterItem>& items);

// The one diagnostic line for a failed read of the file `path`, without its line
// end, or an empty string when the report shows no failure. Bytes outside
// printable ASCII, backslash and quote are written as \xHH.
std::string describeParameterProblem(const std::string& path, const ParameterReadReport& report);

// `text` with bytes outside printable ASCII, backslash and quote written as \xHH,
// the same on every locale: control characters and invalid UTF-8 cannot garble a line.
std::string printableText(const std::string& text);
// 'word' made printable, cut after 40 characters (then followed by ...).
std::string quotedParameterWord(const std::string& word);

#endif
