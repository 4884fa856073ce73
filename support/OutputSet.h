// Output files that appear whole or not at all: each written to a temporary file of its own, all renamed at
// the end.
#ifndef PEMLO_SUPPORT_OUTPUT_SET_H
#define PEMLO_SUPPORT_OUTPUT_SET_H

#include <time.h>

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
// name or symlink) beside their targets, so that renaming them is atomic, and
// named ".NAME.tmp-PID-XXXXXX" after the target and the process. While a set is
// open, the fatal signals (see FatalSignals.h) remove its temporary files (and
// the folders it made) before the program ends by the signal. A process killed
// outright (SIGKILL) cannot: the next set that writes into that folder removes
// the temporaries of exactly that form that are older than the set, belong to
// this user and name a process that no longer runs (see removedLeftovers()).
//
// However many files a set writes, it holds few open at once, each with a
// block of 256 KiB: a file is opened when first written, and a thread that
// writes one more than the set's limit of open files first closes the one it
// wrote least recently (reopened, and written on where it stopped, when written
// again). A stream may be moved back with seekp to fill in a header whose sizes
// are known only at the end. A stream is written by one thread at a time; the
// set's calls are made from one thread, with the writers' threads done.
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

    // Standard output as one of the set's files: held in a nameless temporary
    // file, and copied to standard output by commit after every file is renamed
    // (so nothing reaches it when the run fails). paths() lists it as "-".
    std::ostream& openStandardOutput();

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

    // The temporaries a killed run left that this set removed, by path, for the program to tell.
    const std::vector<std::string>& removedLeftovers() const { return removedTemporaries; }

private:
    struct Pending;
    struct Input;
    struct Pool;

    void removeLeftTemporaries(const std::string& parent);

    std::string folder;
    std::vector<std::string> madeFolders;  // deepest first
    std::vector<int> folderSlots;          // their notes for the signal handler
    bool committed = false;
    std::vector<Input> inputs;
    std::vector<std::unique_ptr<Pending>> pending;
    std::unique_ptr<Pool> pool;
    struct timespec started;  // when the set was made: older leftovers are a killed run's
    std::vector<std::string> sweptFolders;
    std::vector<std::string> removedTemporaries;
};

}  // namespace support

#endif
