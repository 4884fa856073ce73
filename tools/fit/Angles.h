// Degrees and radians as the parameter file's reader converts them.
#ifndef PEMLO_FIT_ANGLES_H
#define PEMLO_FIT_ANGLES_H

#include "model/FileAngles.h"

namespace fit {

// The reader's own factor, so that a fitted angle means what the file will.
using model::degreesPerRadian;
using model::radiansPerDegree;

}  // namespace fit

#endif
