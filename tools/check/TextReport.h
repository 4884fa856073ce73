// The checker's report as text: the values the plug-in will hold, then one line per finding.
#ifndef PEMLO_CHECK_TEXT_REPORT_H
#define PEMLO_CHECK_TEXT_REPORT_H

#include <iosfwd>
#include <vector>

struct CheckedFile;
struct Finding;

// Every field the file fills, each float in the shortest form that reads back to it exactly.
void printValues(std::ostream& out, const CheckedFile& file);

// "FILE:LINE: LEVEL: entry N (field, label 'x'): message", one line each, then a count.
void printFindings(std::ostream& out, const CheckedFile& file, const std::vector<Finding>& findings);

#endif
