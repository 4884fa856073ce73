// An anonymous file in memory, which a reader opens by its path under /proc/self/fd and nothing sees on disk.
#ifndef PEMLO_PYTHON_MEMORY_FILE_H
#define PEMLO_PYTHON_MEMORY_FILE_H

#include <cstddef>
#include <string>

namespace pemlo_python {

class MemoryFile {
public:
    // Throws std::system_error when the system gives no such file.
    explicit MemoryFile(const char* name);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int descriptor() const { return fd; }
    // The path under which a reader opens the file from its start.
    std::string path() const;
    // Appends `bytes`; throws std::system_error when they cannot all be written.
    void write(const std::string& bytes);
    // The file's first `most` bytes.
    std::string contents(std::size_t most) const;

private:
    int fd = -1;
};

}  // namespace pemlo_python

#endif
