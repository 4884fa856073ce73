// Estimating a run's files from its element count.
#include "tools/grow/RunEstimate.h"

#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>

#include "tools/grow/OutputFormats.h"

namespace fs = std::filesystem;

namespace grow {

// Multiplies the run's element rows by each format's bytes per row and adds a flat 20 MB; a name
// findFormat does not know adds nothing. freeBytes and byteText supply the disk space and the
// wording to set beside it.
RunEstimate estimateRun(const Stand& stand, const std::vector<double>& times,
                        const std::vector<std::string>& formats)
{
    RunEstimate e;
    e.elementRows = elementsInRun(stand, times);
    for (const std::string& name : formats) {
        const OutputFormat* f = findFormat(name);
        if (f != nullptr) e.bytes += f->bytesPerElement * static_cast<double>(e.elementRows);
    }
    e.bytes += 20e6;  // the picture and the summary
    return e;
}

double freeBytes(const std::string& folder)
{
    fs::path p = fs::absolute(folder);
    // With an error code, exists returns false instead of throwing. The climb ends at the root,
    // whose parent is itself.
    std::error_code error;
    while (!fs::exists(p, error) && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
    struct statvfs info;
    if (statvfs(p.c_str(), &info) != 0) return -1.0;
    // f_bavail counts blocks open to ordinary users, in units of f_frsize.
    return static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
}

std::string byteText(double bytes)
{
    char text[32];
    if (bytes >= 1e9) {
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    } else {
        std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    }
    return text;
}

}  // namespace grow
