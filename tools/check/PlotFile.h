// Writing the plot beside its target under a temporary name, renamed into place when complete.
#ifndef PEMLO_CHECK_PLOT_FILE_H
#define PEMLO_CHECK_PLOT_FILE_H

#include <string>

namespace check {

// Writes `content` to `target` so that a reader never sees half a plot and a
// failure leaves any earlier file in place. Refuses a target that is the file
// `input` itself, a device, a pipe or this program's own output. Returns an
// empty string, or what went wrong.
std::string writePlotFile(const std::string& target, const std::string& input, const std::string& content);

}  // namespace check

#endif
