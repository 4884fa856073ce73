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

// The bytes the run's files take in the output folder at most: the formats'
// bytes per element row (OutputFormats.h), twice for those written through a
// scratch file beside them; the picture by the elements it draws at each time;
// the summary by its times.
RunEstimate estimateRun(const Stand& stand, const std::vector<double>& times,
                        const std::vector<std::string>& formats);

// The summary JSON of a run of `times` times, at most: for a --summary file outside the output folder.
double summaryEstimate(std::size_t times);

// Bytes free for a file in `folder`, or of its nearest existing parent; negative when unknown.
double freeBytes(const std::string& folder);

// "1.5 GB", "830 MB", "55 kB"
std::string byteText(double bytes);

}  // namespace grow

#endif
