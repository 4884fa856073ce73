// Writing and reading back a nameless temporary file.
#include "support/ScratchFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/DescriptorAboveStandard.h"
#include "support/OutputSet.h"

namespace support {

namespace {

// Appended bytes gather in a memory buffer, and drain writes them to the descriptor in order.
// readBack drains first and then hands the stored bytes to a callback in chunks of at most 1 MiB,
// which is also the point at which the buffer is emptied. The count in written covers what has
// reached the file, so that count plus the buffer's size is the length of the whole content.
constexpr std::size_t blockSize = 1 << 20;

std::string systemError()
{
    return std::strerror(errno);
}

}  // namespace

ScratchFile::ScratchFile(const std::string& folder_)
    : folder(folder_.empty() ? std::filesystem::temp_directory_path().string() : folder_)
{
    fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // EOPNOTSUPP comes from a file system without O_TMPFILE, and EISDIR from a kernel that does
    // not know the flag and sees a folder opened for writing. Other errors, such as a missing
    // folder, skip the named attempt and end in the throw.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string name = folder + "/.pemlo-grow-scratch-XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) unlink(name.c_str());
    }
    fd = descriptorAboveStandard(fd);
    if (fd < 0) throw OutputError("cannot make a temporary file in '" + folder + "': " + systemError());
    buffer.reserve(blockSize);
}

ScratchFile::~ScratchFile()
{
    if (fd >= 0) close(fd);
}

void ScratchFile::append(const void* data, std::size_t bytes)
{
    const char* p = static_cast<const char*>(data);
    // Draining before the new bytes are added keeps the order: with 1,000,000 bytes held, 100,000
    // more would pass 1,048,576, so the old ones go out first.
    if (buffer.size() + bytes > blockSize) drain();
    if (bytes >= blockSize) {
        buffer.insert(buffer.end(), p, p + bytes);
        drain();
        return;
    }
    buffer.insert(buffer.end(), p, p + bytes);
}

void ScratchFile::drain()
{
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = write(fd, buffer.data() + done, buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw OutputError("writing a temporary file in '" + folder + "' failed: " + systemError());
        done += static_cast<std::size_t>(n);
    }
    written += done;
    buffer.clear();
}

void ScratchFile::readBack(const std::function<void(const char*, std::size_t)>& block)
{
    drain();
    std::vector<char> chunk(blockSize);
    std::uint64_t offset = 0;
    while (offset < written) {
        // pread leaves the descriptor's write position alone, so append can go on after a
        // read-back.
        const ssize_t n = pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw OutputError("reading a temporary file in '" + folder + "' back failed: " + systemError());
        block(chunk.data(), static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
}

}  // namespace support
