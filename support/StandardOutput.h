// Standard output's last check: what a program printed reached its destination, or the program says it did
// not.
#ifndef PEMLO_SUPPORT_STANDARD_OUTPUT_H
#define PEMLO_SUPPORT_STANDARD_OUTPUT_H

#include <string>

namespace support {

// Flushes std::cout and stdout and checks that every write succeeded. On a
// failure (a full disk, a closed pipe, a device that refuses) prints
// "PROGRAM: cannot write the standard output: REASON" to stderr and gives
// `failedStatus` when `status` was 0; otherwise gives `status`. Called as the
// last thing of main: `return support::finishStandardOutput("pemlo-check", status, 1);`
int finishStandardOutput(const std::string& program, int status, int failedStatus);

}  // namespace support

#endif
