// Writing the plot beside its target under a temporary name, renamed into place when complete.
#include "tools/check/PlotFile.h"

#include <sys/stat.h>  // fchmod, umask, stat
#include <unistd.h>    // write, fsync, close, unlink
#include <cerrno>
#include <cstdio>   // std::rename
#include <cstdlib>  // mkstemp
#include <cstring>  // std::strerror
#include <filesystem>
#include <vector>

#include "plugin/ParameterFile.h"

namespace fs = std::filesystem;

namespace {

bool writeAll(int fd, const std::string& content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

std::string writePlotFile(const std::string& target, const std::string& input, const std::string& content)
{
    std::error_code ignored;
    if (target == input || fs::equivalent(target, input, ignored)) {
        return "the plot would overwrite the parameter file '" + printableText(input) + "'";
    }
    // Renaming over a device or a pipe (/dev/null, /dev/stdout) would replace
    // the node or the system's link to it; the report's own output is no place either.
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
            return "cannot write the plot to '" + printableText(target) +
                   "': it is not a regular file (a device, a pipe or a socket), which the plot would replace";
        }
        for (const int stream : {1, 2}) {
            struct stat standard;
            if (::fstat(stream, &standard) == 0 && standard.st_dev == existing.st_dev &&
                standard.st_ino == existing.st_ino) {
                return "cannot write the plot to '" + printableText(target) + "': the report is written there";
            }
        }
    }
    const fs::path where(target);
    const fs::path folder = where.has_parent_path() ? where.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + where.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return "cannot write the plot to '" + printableText(target) + "': " + std::strerror(errno);
    // The plot gets the mode any new file of the user's gets, not mkstemp's private one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool written = ::fchmod(fd, 0666 & ~mask) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(name.data(), target.c_str()) != 0) {
        const int why = written && closed ? errno : error;
        ::unlink(name.data());
        return "cannot write the plot to '" + printableText(target) + "': " + std::strerror(why);
    }
    return std::string();
}
