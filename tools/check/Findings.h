// What a modeller should know about a parameter file: errors, warnings and notes.
#ifndef PEMLO_CHECK_FINDINGS_H
#define PEMLO_CHECK_FINDINGS_H

#include <string>
#include <vector>

namespace check {

struct CheckedFile;

enum class FindingLevel { error, warning, note };

struct Finding {
    FindingLevel level = FindingLevel::note;
    int entry = 0;      // 1 to 17, or 0 when no entry is concerned
    std::string label;  // the entry's label as written, empty when it was not read
    int line = 0;       // line of the file from 1, or 0 when there is none
    int column = 0;     // byte of that line from 1, or 0 when the finding concerns a whole entry or file
    std::string message;
    long long offset = -1;  // byte of the file the line and column come from
};

const char* levelName(FindingLevel level);

// The categories of the host's plant that the file's ranges are held against.
struct HostPlant {
    std::string origin;  // names the plant in a message: "the plant file 'maize.json'"
    int mainStemCategory = 0;
    int tillerCategory = 0;
    bool hasTillers = false;
};

// Every finding about `file`, ordered by line; with `plant`, also where the file's
// leaf range takes in the categories of that plant's stem or tillers.
std::vector<Finding> findProblems(const CheckedFile& file, const HostPlant* plant = nullptr);

// True when `findings` should fail a run: any error, or with `strict` any warning.
bool findingsFail(const std::vector<Finding>& findings, bool strict);

int countLevel(const std::vector<Finding>& findings, FindingLevel level);

}  // namespace check

#endif
