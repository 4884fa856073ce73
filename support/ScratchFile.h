// A nameless temporary file in a given folder, for the parts of a file that must be written before its header
// is known.
#ifndef PEMLO_SUPPORT_SCRATCH_FILE_H
#define PEMLO_SUPPORT_SCRATCH_FILE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace support {

// Made in `folder` (the system's temporary folder when empty) with O_TMPFILE where the file system has it,
// else made with mkstemp and unlinked at once: either way it has no name to follow or clobber, and it
// vanishes when closed, also when the process is killed. Throws OutputError
// when it cannot be made or written.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& folder);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    void append(const void* data, std::size_t bytes);
    std::uint64_t size() const { return written + buffer.size(); }

    // The whole content, from the start, to anything with write(const char*, size): a stream, an encoder.
    template <class Sink>
    void copyTo(Sink& out)
    {
        readBack([&](const char* data, std::size_t n) { out.write(data, n); });
    }

private:
    void drain();
    void readBack(const std::function<void(const char*, std::size_t)>& block);

    std::string folder;
    int fd = -1;
    std::uint64_t written = 0;
    std::vector<char> buffer;
};

}  // namespace support

#endif
