// A parameter file read with the plug-in's own code, together with where each of its items stands.
#ifndef PEMLO_CHECK_CHECKED_FILE_H
#define PEMLO_CHECK_CHECKED_FILE_H

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "plugin/ParameterFile.h"
#include "plugin/Pemlo.h"

// Where the items of one entry stand in the file, found by reading them again
// from the label's offset with the same extractions the reader makes.
struct EntryPlaces {
    bool labelRead = false;
    std::string label;
    long long labelOffset = -1;
    long long valueOffset = -1;  // of the scalar's number, or of the table's count
    int declaredCount = 0;       // a table's count as written
    std::vector<long long> pairOffsets;  // of each whole pair's age
    std::vector<couple> written;         // each whole pair as written: angle tables in degrees
    std::string failedItem;              // the item that did not read: "value", "count", "age of pair 2", ...
};

struct CheckedFile {
    std::string path;
    bool opened = false;
    std::string text;  // the file's bytes, for line numbers and what follows the last entry
    ParameterReadReport report;
    std::unique_ptr<PemloPlugin> plugin;  // what the plug-in holds after reading this file
    std::array<EntryPlaces, parameterEntryCount + 1> entries;  // indexed by entry number, 0 unused

    // True when entry 1 to 17 was read whole, so its field holds the file's value.
    bool fromFile(int entry) const;
    // Line, from 1, of a byte offset into the file; 0 for an unknown offset.
    int lineOf(long long offset) const;
    // Line of the last item of the file (its last non-blank byte), 0 for a blank file.
    int lastItemLine() const;

    std::vector<long long> lineStarts;  // offsets of the first byte of each line
};

// Reads `path` exactly as the plug-in does and locates its items. Never throws
// for a bad file: what went wrong is in `report`.
CheckedFile checkFile(const std::string& path);

#endif
