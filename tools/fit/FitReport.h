// The calibration's text report: data, search, fitted values, errors against the usual alternatives,
// insertion angles.
#ifndef PEMLO_FIT_FIT_REPORT_H
#define PEMLO_FIT_FIT_REPORT_H

#include <iosfwd>

#include "tools/fit/Calibration.h"

namespace fit {

struct FittedCanopy;

// With `canopy` (pemlo-fit --canopy), the grown stand's lines follow the headline.
void printReport(std::ostream& out, const Calibration& c, const CalibrationOptions& options,
                 const FittedCanopy* canopy = nullptr);

}  // namespace fit

#endif
