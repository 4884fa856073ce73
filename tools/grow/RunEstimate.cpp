// Estimating a run's files from its element count.
#include "tools/grow/RunEstimate.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tools/grow/OutputFormats.h"
#include "tools/grow/SvgPicture.h"

namespace fs = std::filesystem;

namespace grow {

namespace {

// The picture draws at most svgElementsPerTime elements a time, each a side and a top stroke of about
// this many bytes, with a frame, a scale and labels per time.
constexpr double svgBytesPerElement = 450.0;
constexpr double svgBytesPerTime = 16e3;
// The summary: its figures per time (a single plant's lists each leaf), its queries and ranges.
constexpr double summaryBytesPerTime = 40e3;
constexpr double summaryBytes = 64e3;

// Formats whose body waits in a scratch file in the output folder until its header is known, so that the
// folder holds it twice before the end.
bool writtenTwice(const std::string& format)
{
    return format == "ply" || format == "gltf" || format == "glb" || format == "html";
}

}  // namespace

double summaryEstimate(std::size_t times)
{
    return summaryBytes + summaryBytesPerTime * static_cast<double>(times);
}

RunEstimate estimateRun(const Stand& stand, const std::vector<double>& times,
                        const std::vector<std::string>& formats)
{
    RunEstimate e;
    e.elementRows = elementsInRun(stand, times);
    for (const std::string& name : formats) {
        const OutputFormat* f = findFormat(name);
        if (f == nullptr) continue;
        if (name == "svg") {
            for (double t : times) {
                const double drawn =
                    static_cast<double>(std::min(elementsAtTime(stand, t), svgElementsPerTime));
                e.bytes += svgBytesPerTime + svgBytesPerElement * drawn;
            }
        } else if (name == "summary") {
            e.bytes += summaryEstimate(times.size());
        } else {
            e.bytes +=
                f->bytesPerElement * static_cast<double>(e.elementRows) * (writtenTwice(name) ? 2.0 : 1.0);
        }
    }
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
    } else if (bytes >= 1e6) {
        std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.0f kB", bytes / 1e3);
    }
    return text;
}

}  // namespace grow
