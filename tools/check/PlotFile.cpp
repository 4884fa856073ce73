// Writing the plot through the output set: whole under its name or not at all, never over the file checked.
#include "tools/check/PlotFile.h"

#include <ostream>

#include "support/OutputSet.h"

namespace check {

std::string writePlotFile(const std::string& target, const std::string& input, const std::string& content)
{
    try {
        support::OutputSet files;
        files.keepOff(input);
        files.open(target) << content;
        files.commit();
    } catch (const support::OutputError& e) {
        return std::string("cannot write the plot: ") + e.what();
    }
    return std::string();
}

}  // namespace check
