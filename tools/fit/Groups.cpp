// The leaves split by --group-by, and each group's output files named from its value.
#include "tools/fit/Groups.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "support/QuotedInput.h"
#include "tools/fit/CsvTable.h"

namespace fit {

namespace {

// Splits the leaves by the group text each one carries, then turns one set of output paths into a
// set per group by putting a file-safe form of the group's name in place of this mark.
// checkGroupNames needs no leaves, so it can run before any are grouped. groupOutputNames takes
// the groups and returns its entries in their order, so equal indices belong together.
const char* const groupMark = "{group}";

std::vector<const std::string*> allNames(const OutputNames& names)
{
    // These point into `names`, which must outlive the result. A new output field has to be added
    // here and in groupOutputNames, or it escapes the checks.
    return {&names.parameters, &names.json, &names.plot, &names.plant};
}

}  // namespace

std::vector<LeafGroup> groupLeaves(const std::vector<MeasuredLeaf>& leaves)
{
    std::vector<LeafGroup> groups;
    for (const MeasuredLeaf& leaf : leaves) {
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const LeafGroup& g) { return g.name == leaf.group; });
        if (found == groups.end()) {
            groups.push_back(LeafGroup{leaf.group, {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            found = std::prev(groups.end());
        }
        found->leaves.push_back(leaf);
    }
    return groups;
}

std::string fileNamePart(const std::string& group)
{
    std::string part;
    for (char ch : group) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                           ch == '.' || ch == '_' || ch == '-' || ch == '+';
        // Works byte by byte: "a b/c" becomes "a_b_c", and a two-byte UTF-8 letter becomes two
        // underscores.
        part += plain ? ch : '_';
    }
    if (part.empty() || part == "." || part == "..") part = "_" + part;
    return part;
}

std::string withGroup(std::string path, const std::string& part)
{
    const std::string mark = groupMark;
    // The search resumes after the inserted text, so a part that itself held the mark could not
    // loop forever.
    for (std::size_t at = path.find(mark); at != std::string::npos; at = path.find(mark, at + part.size())) {
        path.replace(at, mark.size(), part);
    }
    return path;
}

void checkGroupNames(const OutputNames& names, const std::string& groupBy)
{
    for (const std::string* path : allNames(names)) {
        const bool named = path->find(groupMark) != std::string::npos;
        if (named && groupBy.empty())
            throw GroupNameError("'" + *path + "' names {group}, which needs --group-by");
    }
}

std::vector<OutputNames> groupOutputNames(const OutputNames& names, const std::string& groupBy,
                                          const std::vector<LeafGroup>& groups)
{
    if (groups.size() > 1) {
        for (const std::string* path : allNames(names)) {
            if (!path->empty() && path->find(groupMark) == std::string::npos) {
                throw GroupNameError("--group-by " + groupBy + " gives " + std::to_string(groups.size()) +
                                     " groups: '" + *path + "' needs {group} to name one file per group");
            }
        }
    }
    std::vector<OutputNames> out;
    std::set<std::string> parts;
    for (const LeafGroup& group : groups) {
        const std::string part = fileNamePart(group.name);
        // Different values can end up alike, as "a b" and "a/b" both give "a_b", and the later
        // group would then overwrite the earlier one's files.
        if (!groupBy.empty() && !parts.insert(part).second) {
            throw DataError("two groups of --group-by " + groupBy + " give the file name part " +
                            support::quotedInput(part));
        }
        // A path not asked for holds no mark and stays empty.
        out.push_back(OutputNames{withGroup(names.parameters, part), withGroup(names.json, part),
                                  withGroup(names.plot, part), withGroup(names.plant, part)});
    }
    return out;
}

}  // namespace fit
