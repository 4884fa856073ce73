// The checker's report as JSON, for scripts: the same values and findings as the text report.
#ifndef PEMLO_CHECK_JSON_REPORT_H
#define PEMLO_CHECK_JSON_REPORT_H

#include <vector>

#include <nlohmann/json.hpp>

struct CheckedFile;
struct Finding;

// Floats are written in their shortest form, which a reader turns back into the same float.
nlohmann::ordered_json reportAsJson(const CheckedFile& file, const std::vector<Finding>& findings);

#endif
