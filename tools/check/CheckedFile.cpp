// A parameter file read once into memory with the plug-in's own reader, with the place of each item it read.
#include "tools/check/CheckedFile.h"

#include <cerrno>
#include <streambuf>

#include <istream>
#include <sstream>

#include "support/InputFile.h"

namespace check {

namespace {

// Lets the reader take its items straight from the checker's copy of the file.
class TextBuffer : public std::streambuf {
public:
    explicit TextBuffer(const std::string& text)
    {
        char* begin = const_cast<char*>(text.data());  // only ever read
        setg(begin, begin, begin + text.size());
    }

protected:
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override
    {
        if (dir != std::ios::cur || off != 0) return pos_type(off_type(-1));
        return pos_type(gptr() - eback());
    }
};

std::string pairName(const char* part, std::size_t pair)
{
    return std::string(part) + " of pair " + std::to_string(pair);
}

// The entries' places, from the reader's items in reading order.
void placeItems(CheckedFile& file)
{
    for (const ParameterItem& item : file.items) {
        EntryPlaces& places = file.entries[item.entry];
        switch (item.role) {
            case ParameterItemRole::label:
                places.labelOffset = item.offset;
                places.labelRead = true;
                break;
            case ParameterItemRole::value:
                places.valueOffset = item.offset;
                break;
            case ParameterItemRole::count:
                places.valueOffset = item.offset;
                places.declaredCount = item.value;
                break;
            case ParameterItemRole::age:
                places.pairOffsets.push_back(item.offset);
                places.written.push_back(couple{static_cast<float>(item.value), 0.0f});
                break;
            case ParameterItemRole::pairValue:
                places.written.back().y = static_cast<float>(item.value);
                break;
        }
    }
    for (const ParameterEntryTrace& trace : file.report.labels) file.entries[trace.entry].label = trace.label;

    // What the reader stopped on, for the report: the item after the last one read.
    const int stopped = file.report.stopEntry;
    if (stopped < 1 || stopped > parameterEntryCount) return;
    EntryPlaces& places = file.entries[stopped];
    const bool lastAgeAlone = !file.items.empty() && file.items.back().entry == stopped &&
                              file.items.back().role == ParameterItemRole::age;
    if (lastAgeAlone) {
        places.failedItem = pairName("value", places.written.size());
        places.pairOffsets.pop_back();
        places.written.pop_back();
    } else if (places.valueOffset >= 0 && parameterEntry(stopped).kind == EntryKind::table) {
        places.failedItem = pairName("age", places.written.size() + 1);
    } else if (places.labelRead) {
        places.failedItem = parameterEntry(stopped).kind == EntryKind::table ? "count" : "value";
    }
}

// Reads the whole file with one open through the tools' one input reader, so
// that a FIFO is read once, a file renamed meanwhile cannot stand in for it, and
// a device (/dev/zero never ends) is refused before anything is read.
FileProblem readBytes(const std::string& path, std::string& text, std::string& why)
{
    try {
        text = support::readInputFile(path, "the file", largestCheckedFile);
        return FileProblem::none;
    } catch (const support::InputError& e) {
        why = e.what();
        switch (e.refusal) {
            case support::InputRefusal::badName:
            case support::InputRefusal::cannotOpen:
                return FileProblem::cannotOpen;
            case support::InputRefusal::notAFile:
                // A folder reads as the plug-in's read error, as it always has.
                return e.systemError == EISDIR ? FileProblem::cannotRead : FileProblem::notAFile;
            case support::InputRefusal::cannotRead:
                return FileProblem::cannotRead;
            case support::InputRefusal::tooLarge:
                return FileProblem::tooLarge;
        }
        return FileProblem::cannotRead;
    }
}

}  // namespace

bool CheckedFile::fromFile(int entry) const
{
    return entry >= 1 && entry <= report.entriesRead;
}

std::string CheckedFile::entryTitle(int entry) const
{
    const ParameterEntry& e = parameterEntry(entry);
    const EntryPlaces& places = entries[entry];
    std::string label = e.label;
    if (places.labelRead) {
        label = printableText(places.label.substr(0, 40));
        if (places.label.size() > 40) label += "...";
    }
    return label + " (" + e.field + ")";
}

long long CheckedFile::lastItemOffset() const
{
    const std::size_t last = text.find_last_not_of(" \t\n\v\f\r");
    return last == std::string::npos ? -1 : static_cast<long long>(last);
}

CheckedFile checkText(const std::string& path, std::string text)
{
    CheckedFile checked;
    checked.path = path;
    checked.text = std::move(text);
    checked.plugin = std::make_unique<model::Parameters>();
    TextBuffer buffer(checked.text);
    std::istream in(&buffer);
    checked.report = readParameters(in, *checked.plugin, checked.items);
    placeItems(checked);
    return checked;
}

CheckedFile checkFile(const std::string& path)
{
    std::string text;
    std::string why;
    const FileProblem problem = readBytes(path, text, why);
    if (problem == FileProblem::none) return checkText(path, std::move(text));
    CheckedFile checked;
    checked.path = path;
    checked.problem = problem;
    checked.problemText = why;
    checked.plugin = std::make_unique<model::Parameters>();
    checked.report = ParameterReadReport{};
    checked.report.stop =
        problem == FileProblem::cannotOpen ? ParameterReadStop::cannotOpen : ParameterReadStop::readError;
    return checked;
}

}  // namespace check
