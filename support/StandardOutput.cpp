// Checking standard output before a program ends, so that a truncated output never ends with status 0.
#include "support/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace support {

int finishStandardOutput(const std::string& program, int status, int failedStatus)
{
    errno = 0;
    std::cout.flush();
    const bool streamFailed = !std::cout;
    const bool fileFailed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!streamFailed && !fileFailed) return status;
    const int error = errno;
    std::cerr << program << ": cannot write the standard output: "
              << (error != 0 ? std::strerror(error) : "a write failed") << '\n';
    // Nothing more goes to a stream that failed, not even at exit.
    std::cout.clear();
    std::clearerr(stdout);
    return status == 0 ? failedStatus : status;
}

}  // namespace support
