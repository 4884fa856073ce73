// Standard output kept for the length of one call, so that a notebook gets the plug-in's load line as text.
#include "python/src/CapturedStdout.h"

#include <unistd.h>

#include <fcntl.h>
#include <cstdio>
#include <iostream>
#include <system_error>

namespace pemlo_python {

namespace {

constexpr std::size_t mostKept = 1u << 20;

void flushStandardOutput()
{
    std::cout.flush();
    std::fflush(stdout);
}

}  // namespace

CapturedStdout::CapturedStdout()
{
    try {
        file = std::make_unique<MemoryFile>("pemlo-stdout");
    } catch (const std::system_error&) {
        return;
    }
    flushStandardOutput();
    // A descriptor 1 that is closed is kept closed afterwards: -2 says so.
    saved = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (saved < 0) saved = fcntl(1, F_GETFD) < 0 ? -2 : -1;
    if (saved == -1 || dup2(file->descriptor(), 1) < 0) {
        if (saved >= 0) close(saved);
        saved = -1;
        file.reset();
    }
}

CapturedStdout::~CapturedStdout()
{
    restore();
}

std::string CapturedStdout::finish()
{
    restore();
    return file ? file->contents(mostKept) : std::string();
}

void CapturedStdout::restore()
{
    if (saved == -1) return;
    flushStandardOutput();
    if (saved == -2) {
        close(1);
    } else {
        dup2(saved, 1);
        close(saved);
    }
    saved = -1;
}

}  // namespace pemlo_python
