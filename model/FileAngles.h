// Angles as the parameter file holds them: degrees in the file, radians in the plug-in.
#ifndef PEMLO_MODEL_FILE_ANGLES_H
#define PEMLO_MODEL_FILE_ANGLES_H

namespace model {

// The reader's own factor: a file's angle in degrees times this, in double
// precision, rounded to single precision, is the angle the plug-in holds.
constexpr double radiansPerDegree = 0.017453292519943295;
constexpr double degreesPerRadian = 57.29577951308232;

// The radians the reader makes of a file's angle `degrees`.
inline float radiansFromFile(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * radiansPerDegree);
}

}  // namespace model

#endif
