// The calibration's report as JSON: the same figures as the text report, and every leaf.
#ifndef PEMLO_FIT_FIT_JSON_H
#define PEMLO_FIT_FIT_JSON_H

#include <nlohmann/json.hpp>

#include "tools/fit/Calibration.h"

namespace fit {

nlohmann::json reportAsJson(const Calibration& c, const CalibrationOptions& options);

}  // namespace fit

#endif
