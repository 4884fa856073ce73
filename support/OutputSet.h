// Output files that appear whole or not at all: each written to a temporary file of its own, all renamed at
// the end.
#ifndef PEMLO_SUPPORT_OUTPUT_SET_H
#define PEMLO_SUPPORT_OUTPUT_SET_H

#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace support {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every file the project writes is committed through a set. The temporary
// files are made with mkostemp (O_CREAT | O_EXCL, so never through a planted
// name or symlink) beside their targets, so that renaming them is atomic.
// While a set is open, the fatal signals (see FatalSignals.h) remove its
// temporary files (and the folders it made) before the program ends by the signal.
class OutputSet {
public:
    // Files named relative to `folder`, which is created (with its parents) when missing.
    explicit OutputSet(const std::string& folder);
    // Files named by their own paths, each in a folder that exists.
    OutputSet();
    // Removes every temporary file left, and the folders this set made that
    // are still empty.
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // A new temporary file for the file `name`, open for writing until commit.
    // Refuses at once an empty name or one that names a folder, a target that
    // is a device, a pipe or a socket, itself or through a symlink (renaming
    // over it would replace it), an input, or a file this set has opened
    // already under any name.
    std::ostream& open(const std::string& name);

    // An input of the run (a parameter, plant or data file), which no output may replace.
    void keepOff(const std::string& input);

    // Checks that every file was written and that no target is in the way (a
    // folder, a device, a pipe, an input or another target), then gives every
    // file its name. A file that had a name before is swapped with its new
    // content, so that when a later rename fails every earlier one is undone;
    // the error then says which files are new and which kept their old content.
    void commit();

    // The checks of commit alone: every file written, no target in the way.
    void check();

    const std::string& folderPath() const { return folder; }

    // The final paths, in the order opened.
    std::vector<std::string> paths() const;

private:
    struct Pending;
    struct Input;

    std::string folder;
    std::vector<std::string> madeFolders;  // deepest first
    std::vector<int> folderSlots;          // their notes for the signal handler
    bool committed = false;
    std::vector<Input> inputs;
    std::vector<std::unique_ptr<Pending>> pending;
};

}  // namespace support

#endif
