// Degrees and radians as the parameter file's reader converts them.
#ifndef PEMLO_FIT_ANGLES_H
#define PEMLO_FIT_ANGLES_H

namespace fit {

// The reader's own factor, so that a fitted angle means what the file will.
constexpr double radiansPerDegree = 0.017453292519943295;
constexpr double degreesPerRadian = 57.29577951308232;

}  // namespace fit

#endif
