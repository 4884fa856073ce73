// What a fitted file changes downstream: the demo stand grown from it by pemlo-grow, next to the same stand
// from the file with straight leaves.
#ifndef PEMLO_FIT_FITTED_CANOPY_H
#define PEMLO_FIT_FITTED_CANOPY_H

#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/fit/LawModel.h"

namespace fit {

// The demo stand that --canopy grows: pemlo-grow's demo plant on a square grid
// of this many plants, grown to one time (its default times' last), lit by its
// default overcast sky over the plot repeated as a field.
constexpr int canopyPlants = 9;
constexpr double canopyTime = 90.0;

// One stand's canopy at canopyTime, as pemlo-grow's summary gives it.
struct StandCanopy {
    bool leaves = false;         // false: no leaf area, so no tilt and no chi
    double meanTiltDegrees = 0;  // mean leaf inclination from the horizontal, by area
    double chi = 0;              // the fitted ellipsoidal parameter (1 spherical)
    double intercepted = 0;      // ray-traced share of the light entering the plot that the canopy intercepts
};

struct FittedCanopy {
    StandCanopy file;      // grown from the written file
    StandCanopy straight;  // from the same file with bendAngle 0 at every age
    bool fileIsStraight = false;
};

// The pemlo-grow beside a program in `folder` (the running one's own, never one
// found on the PATH). Throws std::runtime_error, naming the path, when there is
// none or it cannot be run.
std::string growProgramBeside(const std::string& folder);

// `parameters` (a file the fit wrote with the law `law`) with bendAngle 0 at
// every knot and everything else unchanged.
std::string straightParameters(const std::string& parameters, const LawValues& law);

// Grows the demo stand from `parameters` and from its straight counterpart, two
// runs of `growProgram` side by side, each on private copies in a temporary
// folder that is removed afterwards. Throws std::runtime_error, with the
// program's own message, when a run fails.
FittedCanopy growFittedCanopy(const std::string& growProgram, const std::string& parameters,
                              const LawValues& law);

// A summary of pemlo-grow (--formats summary --light) read at `time`. Throws
// std::runtime_error when it holds no such time or no light.
StandCanopy standCanopyFromSummary(const nlohmann::json& summary, double time);

// The report's lines and its JSON object.
void printFittedCanopy(std::ostream& out, const FittedCanopy& canopy);
nlohmann::json fittedCanopyJson(const FittedCanopy& canopy);

}  // namespace fit

#endif
