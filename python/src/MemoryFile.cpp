// An anonymous file in memory, which a reader opens by its path under /proc/self/fd and nothing sees on disk.
#include "python/src/MemoryFile.h"

#include <sys/mman.h>  // memfd_create
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pemlo_python {

// Holds one memfd descriptor from constructor to destructor; copying is deleted, so two objects
// never close the same number. Writing moves the descriptor's own offset forward, while contents
// reads at offsets it passes itself and so leaves the next write's place alone. The path is built
// from the number and means this file only while the object lives.
MemoryFile::MemoryFile(const char* name) : fd(memfd_create(name, MFD_CLOEXEC))
{
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "no file in memory");
}

MemoryFile::~MemoryFile()
{
    close(fd);
}

std::string MemoryFile::path() const
{
    return "/proc/self/fd/" + std::to_string(fd);
}

void MemoryFile::write(const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so each round resumes at `done`.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw std::system_error(errno, std::generic_category(), "cannot write the file in memory");
        done += static_cast<std::size_t>(n);
    }
}

std::string MemoryFile::contents(std::size_t most) const
{
    std::string text(most, '\0');
    std::size_t done = 0;
    while (done < most) {
        const ssize_t n = pread(fd, &text[done], most - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return text;
}

}  // namespace pemlo_python
