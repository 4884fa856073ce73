// A parameter file read with the plug-in's own code, together with where each of its items stands.
#include "tools/check/CheckedFile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <locale>
#include <sstream>

namespace {

// The handlers register under an owner; the checker sends nothing, so any
// address of its own serves.
char checkerOwner;

bool isIntegerEntry(int entry) { return entry == 1 || entry == 2 || entry == 10 || entry == 11; }

long long skipToItem(std::istream& in)
{
    in >> std::ws;
    if (!in.good()) return -1;
    return static_cast<long long>(static_cast<std::streamoff>(in.tellg()));
}

// Reads one entry's items again from its label, noting their offsets.
void locateEntry(const std::string& text, int entry, long long labelOffset, EntryPlaces& places)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in.seekg(labelOffset);
    places.labelOffset = labelOffset;
    places.labelRead = static_cast<bool>(in >> places.label);
    if (!places.labelRead) return;

    places.valueOffset = skipToItem(in);
    if (!isTableEntry(entry)) {
        bool read = false;
        if (isIntegerEntry(entry)) {
            std::int64_t value = 0;
            read = static_cast<bool>(in >> value);
        } else {
            float value = 0.0f;
            read = static_cast<bool>(in >> value);
        }
        if (!read) places.failedItem = "value";
        return;
    }
    std::int32_t count = 0;
    if (!(in >> count)) {
        places.failedItem = "count";
        return;
    }
    places.declaredCount = count;
    for (std::int32_t i = 0; i < count; ++i) {
        const long long at = skipToItem(in);
        float x = 0.0f;
        float y = 0.0f;
        if (!(in >> x)) {
            places.failedItem = "age of pair " + std::to_string(i + 1);
            return;
        }
        if (!(in >> y)) {
            places.failedItem = "value of pair " + std::to_string(i + 1);
            return;
        }
        places.pairOffsets.push_back(at);
        places.written.push_back(couple{x, y});
    }
}

std::string wholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::in | std::ios::binary);
    std::ostringstream bytes;
    if (in.is_open()) bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

bool CheckedFile::fromFile(int entry) const
{
    return entry >= 1 && entry <= report.entriesRead;
}

int CheckedFile::lineOf(long long offset) const
{
    if (offset < 0) return 0;
    const auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    return static_cast<int>(after - lineStarts.begin());
}

int CheckedFile::lastItemLine() const
{
    const std::size_t last = text.find_last_not_of(" \t\n\v\f\r");
    if (last == std::string::npos) return 0;
    return lineOf(static_cast<long long>(last));
}

CheckedFile checkFile(const std::string& path)
{
    CheckedFile checked;
    checked.path = path;
    std::ifstream file(path, std::ios::in);
    checked.opened = file.is_open();
    if (checked.opened) {
        checked.plugin = std::make_unique<PemloPlugin>(file, &checkerOwner, checked.report);
        file.close();
        checked.text = wholeFile(path);
    } else {
        // An empty stream gives the fields the plug-in keeps when it cannot open its file.
        std::istringstream nothing;
        checked.plugin = std::make_unique<PemloPlugin>(nothing, &checkerOwner, checked.report);
        checked.report = ParameterReadReport{};
        checked.report.stop = ParameterReadStop::cannotOpen;
    }

    checked.lineStarts.push_back(0);
    for (std::size_t i = 0; i < checked.text.size(); ++i) {
        if (checked.text[i] == '\n') checked.lineStarts.push_back(static_cast<long long>(i + 1));
    }
    for (const ParameterEntryTrace& trace : checked.report.labels) {
        if (trace.entry >= 1 && trace.entry <= parameterEntryCount && trace.offset >= 0) {
            locateEntry(checked.text, trace.entry, trace.offset, checked.entries[trace.entry]);
        }
    }
    return checked;
}
