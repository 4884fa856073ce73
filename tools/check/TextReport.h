// The checker's report as text: the values the plug-in will hold, then one line per finding.
#ifndef PEMLO_CHECK_TEXT_REPORT_H
#define PEMLO_CHECK_TEXT_REPORT_H

#include <iosfwd>
#include <vector>

namespace check {

struct CheckedFile;
struct Finding;

// Every field the file fills, each float in the shortest form that reads back to
// it exactly, each entry named by its label in the file and its field.
void printValues(std::ostream& out, const CheckedFile& file);

// "FILE:LINE:COLUMN: LEVEL: entry N, label (field): message", one line each, then
// a count. File names and labels are printed with odd bytes escaped.
void printFindings(std::ostream& out, const CheckedFile& file, const std::vector<Finding>& findings);

// The values, then the findings; only the findings for a file that was not read.
void printReport(std::ostream& out, const CheckedFile& file, const std::vector<Finding>& findings);

}  // namespace check

#endif
