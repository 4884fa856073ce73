// The calibration's text report: data, search, fitted values, errors against the usual alternatives,
// insertion angles.
#ifndef PEMLO_FIT_FIT_REPORT_H
#define PEMLO_FIT_FIT_REPORT_H

#include <iosfwd>

#include "tools/fit/Calibration.h"

namespace fit {

void printReport(std::ostream& out, const Calibration& c, const CalibrationOptions& options);

}  // namespace fit

#endif
