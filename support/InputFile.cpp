// Reading an input whole with one open, so that a file renamed meanwhile cannot stand in for it.
#include "support/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "support/QuotedInput.h"

namespace support {

namespace {

std::string named(const std::string& what, const std::string& path)
{
    if (namesStandardStream(path)) return what + " on standard input";
    return what + " " + quotedInput(path, 256);  // a user needs the whole path
}

// Why a file of this type is no input, or "".
std::string refusedType(mode_t mode)
{
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    return "";
}

std::string tooLarge(const std::string& what, const std::string& path, std::size_t largest)
{
    return named(what, path) + " is larger than " + std::to_string(largest >> 20) +
           " MiB, the most read of an input: it is not one";
}

InputError refusedFile(const std::string& what, const std::string& path, mode_t mode)
{
    return InputError(named(what, path) + " " + refusedType(mode), S_ISDIR(mode) ? EISDIR : 0,
                      InputRefusal::notAFile);
}

// A name no file has: empty, or cut short by a NUL byte where the system reads it.
void refuseName(const std::string& path, const std::string& what)
{
    if (path.empty())
        throw InputError(what + ": no file name given (an empty name)", 0, InputRefusal::badName);
    if (path.find('\0') != std::string::npos) {
        throw InputError(named(what, path) + ": the name holds a NUL byte, which no file name has", 0,
                         InputRefusal::badName);
    }
}

// Everything `fd` gives, up to one byte past `largest`.
std::string readAll(int fd, const std::string& what, const std::string& path, std::size_t largest)
{
    std::string text;
    std::vector<char> chunk(std::size_t(1) << 16);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            throw InputError(named(what, path) + " cannot be read: " + std::strerror(error), error,
                             InputRefusal::cannotRead);
        }
        if (got == 0) break;
        text.append(chunk.data(), static_cast<std::size_t>(got));
        if (text.size() > largest) throw InputError(tooLarge(what, path, largest), 0, InputRefusal::tooLarge);
    }
    return text;
}

}  // namespace

void checkInputFile(const std::string& path, const std::string& what, std::size_t largest)
{
    refuseName(path, what);
    if (namesStandardStream(path)) return;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        const int error = errno;
        throw InputError(named(what, path) + " cannot be opened: " + std::strerror(error), error,
                         InputRefusal::cannotOpen);
    }
    const std::string refused = refusedType(info.st_mode);
    if (!refused.empty()) throw refusedFile(what, path, info.st_mode);
    if (S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > largest) {
        throw InputError(tooLarge(what, path, largest), 0, InputRefusal::tooLarge);
    }
}

std::string readInputFile(const std::string& path, const std::string& what, std::size_t largest)
{
    refuseName(path, what);
    const bool standardInput = namesStandardStream(path);
    struct stat info;
    if (standardInput) {
        // A terminal or /dev/null is read as any input; an endless one (/dev/zero) stops at the cap.
        if (fstat(0, &info) == 0 && S_ISDIR(info.st_mode)) throw refusedFile(what, path, info.st_mode);
        return readAll(0, what, path, largest);
    }
    // Looked at before opening: opening some devices already does something.
    if (stat(path.c_str(), &info) == 0) {
        const std::string refused = refusedType(info.st_mode);
        if (!refused.empty()) throw refusedFile(what, path, info.st_mode);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        throw InputError(named(what, path) + " cannot be opened: " + std::strerror(error), error,
                         InputRefusal::cannotOpen);
    }
    // The file opened may not be the one looked at.
    if (fstat(fd, &info) == 0 && !refusedType(info.st_mode).empty()) {
        ::close(fd);
        throw refusedFile(what, path, info.st_mode);
    }
    try {
        std::string text = readAll(fd, what, path, largest);
        ::close(fd);
        return text;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

}  // namespace support
