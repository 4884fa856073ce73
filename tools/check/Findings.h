// What a modeller should know about a parameter file: errors, warnings and notes.
#ifndef PEMLO_CHECK_FINDINGS_H
#define PEMLO_CHECK_FINDINGS_H

#include <string>
#include <vector>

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

// Every finding about `file`, ordered by line.
std::vector<Finding> findProblems(const CheckedFile& file);

int countLevel(const std::vector<Finding>& findings, FindingLevel level);

#endif
