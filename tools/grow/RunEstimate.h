// What a run would write, estimated before it starts, so that a run too large for the machine is refused with
// figures.
#ifndef PEMLO_GROW_RUN_ESTIMATE_H
#define PEMLO_GROW_RUN_ESTIMATE_H

#include <string>
#include <vector>

#include "tools/grow/GrownRun.h"

namespace grow {

// Beyond this many element rows (elements times times) a run is refused
// unless --max-elements raises the ceiling.
constexpr long long defaultMaxElementRows = 100000000;

struct RunEstimate {
    long long elementRows = 0;
    double bytes = 0.0;  // of every file the formats write
};

// From the formats' bytes per element row (OutputFormats.h).
RunEstimate estimateRun(const Stand& stand, const std::vector<double>& times,
                        const std::vector<std::string>& formats);

// Bytes free for a file in `folder`, or of its nearest existing parent; negative when unknown.
double freeBytes(const std::string& folder);

// "1.5 GB", "830 MB"
std::string byteText(double bytes);

}  // namespace grow

#endif
