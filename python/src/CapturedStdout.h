// Standard output kept for the length of one call, so that a notebook gets the plug-in's load line as text.
#ifndef PEMLO_PYTHON_CAPTURED_STDOUT_H
#define PEMLO_PYTHON_CAPTURED_STDOUT_H

#include <memory>
#include <string>

#include "python/src/MemoryFile.h"

namespace pemlo_python {

// While it lives, whatever the process writes to descriptor 1 (C's and C++'s
// streams flushed at both ends) goes to a file in memory. Output already
// buffered when it starts goes to the real standard output first. When no
// such file can be had, standard output is left as it is and nothing is kept.
class CapturedStdout {
public:
    CapturedStdout();
    ~CapturedStdout();
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    // Puts standard output back and gives what was written meanwhile (at most 1 MiB).
    std::string finish();

private:
    void restore();

    std::unique_ptr<MemoryFile> file;
    int saved = -1;
};

}  // namespace pemlo_python

#endif
