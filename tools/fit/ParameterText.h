// The fitted parameter file: the base file's text with the four fitted entries written anew.
#ifndef PEMLO_FIT_PARAMETER_TEXT_H
#define PEMLO_FIT_PARAMETER_TEXT_H

#include <string>

#include "tools/fit/LawModel.h"

namespace fit {

// `law` rounded as the file writes it: coefficients and zone lengths to 1e-4,
// angles to 0.01 degree, ages to 0.01.
LawValues roundedForFile(const LawValues& law);

// `base` with entries 3 to 6 (bendZoneCenter, bendZoneShare, bendAngle,
// bendZoneLength) replaced by `law`, under their own labels; everything else
// byte for byte. Throws std::invalid_argument when `base` does not read whole.
std::string fittedParameters(const std::string& base, const LawValues& law);

}  // namespace fit

#endif
