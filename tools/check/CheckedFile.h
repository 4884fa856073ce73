// A parameter file read once into memory with the plug-in's own reader, with the place of each item it read.
#ifndef PEMLO_CHECK_CHECKED_FILE_H
#define PEMLO_CHECK_CHECKED_FILE_H

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/ParameterFile.h"
#include "model/Parameters.h"

namespace check {

// The checker reads at most this much of a file, and flags a longer label.
constexpr std::size_t largestCheckedFile = 64u << 20;  // 64 MiB
constexpr std::size_t longestCheckedLabel = 4u << 10;  // 4 KiB

// Where the items of one entry stand, gathered from the reader's own items.
struct EntryPlaces {
    bool labelRead = false;
    std::string label;
    long long labelOffset = -1;
    long long valueOffset = -1;          // of the scalar's number, or of the table's count
    double declaredCount = 0;            // a table's count as written
    std::vector<long long> pairOffsets;  // of each whole pair's age
    std::vector<couple> written;         // each whole pair as written: angle tables in degrees
    std::string failedItem;              // the item that did not read: "value", "count", "age of pair 2", ...
};

// Why the file's bytes could not all be checked.
enum class FileProblem { none, cannotOpen, cannotRead, tooLarge, notAFile };

struct CheckedFile {
    std::string path;
    FileProblem problem = FileProblem::none;
    std::string problemText;  // the reader's own words on the problem
    std::string text;         // the file's bytes, read once
    ParameterReadReport report;
    std::vector<ParameterItem> items;           // every item the reader took whole, in order
    std::unique_ptr<model::Parameters> plugin;  // what the plug-in holds after reading this file
    std::array<EntryPlaces, parameterEntryCount + 1> entries;  // indexed by entry number, 0 unused

    // True when the bytes were read and handed to the reader.
    bool readable() const { return problem == FileProblem::none; }
    // True when entry 1 to 17 was read whole, so its field holds the file's value.
    bool fromFile(int entry) const;
    // The entry as a report names it: its label in the file, then its field:
    // "zone_center (bendZoneCenter)". The conventional label stands in for one not read.
    std::string entryTitle(int entry) const;
    // Offset of the last item of the file (its last non-blank byte), -1 for a blank file.
    long long lastItemOffset() const;
};

// Reads `path` once, within the size cap, and gives its bytes to the plug-in's
// reader. Never throws for a bad file: what went wrong is in `problem` and `report`.
CheckedFile checkFile(const std::string& path);

// The same for bytes already in memory, named `path` in reports.
CheckedFile checkText(const std::string& path, std::string text);

}  // namespace check

#endif
