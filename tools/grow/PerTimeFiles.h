// One set of a format's files per grown time, for tools that take one scene a file.
#ifndef PEMLO_GROW_PER_TIME_FILES_H
#define PEMLO_GROW_PER_TIME_FILES_H

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tools/grow/OutputFormats.h"

namespace grow {

// The formats that can be written one file set per time: those the format table marks perTime.
bool writesPerTime(const std::string& format);

// The name of `file` (plant.ply) for one time, by the shortest text that reads back to the time:
// plant-t35.ply, plant-t12.5.ply, plant-t1234567.ply.
std::string perTimeName(const std::string& file, double time);

// Feeds each time of the run to a writer of `format` of its own, made at the
// time's start on that time's streams (streams[time index], in the format's
// file order) and finished at its end; each file holds its time at the origin.
std::unique_ptr<OutputWriter> makePerTimeWriter(const OutputFormat& format, const RunContext& context,
                                                const std::vector<std::vector<std::ostream*>>& streams);

}  // namespace grow

#endif
