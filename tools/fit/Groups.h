// The leaves split by --group-by, and each group's output files named from its value.
#ifndef PEMLO_FIT_GROUPS_H
#define PEMLO_FIT_GROUPS_H

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/fit/MidribData.h"

namespace fit {

// An output name that cannot name each group's own file: {group} without --group-by, or
// several groups and no {group}. A fault of the command line.
class GroupNameError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The leaves of one value of the group columns.
struct LeafGroup {
    std::string name;  // the group columns' values joined, empty without --group-by
    std::vector<MeasuredLeaf> leaves;
};

// The groups in the order they first appear; without --group-by, one of all leaves.
std::vector<LeafGroup> groupLeaves(const std::vector<MeasuredLeaf>& leaves);

// The files a run writes, each empty when not asked for; {group} stands for the group's part.
struct OutputNames {
    std::string parameters;
    std::string json;
    std::string plot;
    std::string plant;
};

// A group's value as a part of a file name: letters, digits and . _ - + kept, every other byte '_';
// never empty, "." or "..".
std::string fileNamePart(const std::string& group);

// `path` with every {group} replaced by `part`.
std::string withGroup(std::string path, const std::string& part);

// Throws GroupNameError when a name holds {group} but `groupBy` (the --group-by text) is empty.
void checkGroupNames(const OutputNames& names, const std::string& groupBy);

// Each group's file names. Throws GroupNameError when there are several groups and a name given
// lacks {group}, and DataError when two groups give one file name part.
std::vector<OutputNames> groupOutputNames(const OutputNames& names, const std::string& groupBy,
                                          const std::vector<LeafGroup>& groups);

}  // namespace fit

#endif
