// The checker's report as JSON, for scripts: the same values and findings as the text report.
#ifndef PEMLO_CHECK_JSON_REPORT_H
#define PEMLO_CHECK_JSON_REPORT_H

#include <iosfwd>
#include <vector>

#include <nlohmann/json.hpp>

namespace check {

struct CheckedFile;
struct Finding;

// The report as one JSON document: the file, how reading ended, the values (null
// for a file that was not read) and the findings (level, entry, field, label,
// line, column, message). Floats are written in their shortest form, which a
// reader turns back into the same float. Written as it goes: a table of
// millions of pairs costs no more memory than the file itself.
void writeJsonReport(std::ostream& out, const CheckedFile& file, const std::vector<Finding>& findings);

// The same document, parsed, for callers that want to look into it.
nlohmann::ordered_json reportAsJson(const CheckedFile& file, const std::vector<Finding>& findings);

}  // namespace check

#endif
