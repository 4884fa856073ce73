// The calibration's report as JSON: the same figures as the text report, and every leaf.
#ifndef PEMLO_FIT_FIT_JSON_H
#define PEMLO_FIT_FIT_JSON_H

#include <nlohmann/json.hpp>

#include "tools/fit/Calibration.h"

namespace fit {

struct FittedCanopy;

// With `canopy` (pemlo-fit --canopy), the grown stand's figures as "canopy".
nlohmann::json reportAsJson(const Calibration& c, const CalibrationOptions& options,
                            const FittedCanopy* canopy = nullptr);

// A plant file for pemlo-grow holding the written file's insertion angles by
// rank, degrees from the axis: {"leaf": {"insertion_angle": {"ranks", "values"}}}.
std::string hostPlantFile(const Calibration& c);

}  // namespace fit

#endif
