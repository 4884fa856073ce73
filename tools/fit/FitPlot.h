// The calibration drawn as SVG: measured against fitted midribs by age class, residuals, the fitted tables.
#ifndef PEMLO_FIT_FIT_PLOT_H
#define PEMLO_FIT_FIT_PLOT_H

#include <string>
#include <vector>

#include "tools/fit/Calibration.h"

namespace fit {

std::string plotSvg(const Calibration& c, const CalibrationOptions& options,
                    const std::vector<MeasuredLeaf>& leaves);

}  // namespace fit

#endif
