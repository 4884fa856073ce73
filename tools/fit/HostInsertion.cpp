// The insertion angle a host sets: one angle for every leaf of a rank (or of an age class), from the axis.
#include "tools/fit/HostInsertion.h"

#include <cmath>

#include "tools/fit/Angles.h"
#include "tools/fit/GoldenSection.h"

namespace fit {

// Finds the one insertion angle that suits a whole group of drawn leaves, and looks such angles up
// by group. HostAngles::fitted sorts the leaves into groups and has commonAxisDegrees search each
// group's angle; axisDegrees then reads the table, filling gaps between groups. Angles are held in
// degrees from the axis and become radians above the horizontal only where a leaf's error is
// computed.
double elevationFromAxisDegrees(double axisDegrees)
{
    return (90.0 - axisDegrees) * radiansPerDegree;
}

double axisDegreesFromElevation(double elevation)
{
    return 90.0 - elevation * degreesPerRadian;
}

namespace {

double sumOfSquares(const std::vector<DrawnLeaf>& leaves, double axisDegrees, Drawing drawing)
{
    const double elevation = elevationFromAxisDegrees(axisDegrees);
    double sum = 0.0;
    for (const DrawnLeaf& d : leaves) {
        const double e = errorAtInsertion(d.bends, *d.leaf, elevation, drawing);
        sum += e * e;
    }
    return sum;
}

}  // namespace

double commonAxisDegrees(const std::vector<DrawnLeaf>& leaves, Drawing drawing)
{
    if (leaves.empty()) return 90.0;
    // Every whole degree, then a golden-section search within a degree of the
    // best, then the plant file's 0.01 degree and its neighbours.
    double best = 0.0;
    double bestValue = HUGE_VAL;
    // The scan finds the right valley first, since the golden-section search assumes a single
    // minimum. On a tie the smaller angle stays.
    for (int a = 0; a <= 180; ++a) {
        const double value = sumOfSquares(leaves, a, drawing);
        if (value < bestValue) {
            bestValue = value;
            best = a;
        }
    }
    // 24 steps shrink a bracket of 2 degrees to about 0.00002, well below the 0.01 kept.
    const GoldenBracket g = narrowGoldenSection(
        [&leaves, drawing](double degrees) { return sumOfSquares(leaves, degrees, drawing); },
        std::fmax(best - 1.0, 0.0), std::fmin(best + 1.0, 180.0), 24);
    // Counted in hundredths: 47.128 gives 4713, so 47.12, 47.13 and 47.14 are tried. The whole
    // degree stays unless one of them is strictly better.
    const double centre = std::round((g.fa < g.fb ? g.a : g.b) * 100.0);
    for (double c = centre - 1.0; c <= centre + 1.0; c += 1.0) {
        const double degrees = c / 100.0;
        if (degrees < 0.0 || degrees > 180.0) continue;
        const double value = sumOfSquares(leaves, degrees, drawing);
        if (value < bestValue) {
            bestValue = value;
            best = degrees;
        }
    }
    return best;
}

HostAngles HostAngles::fitted(const std::vector<int>& trainingGroups, const std::vector<DrawnLeaf>& drawn,
                              Drawing drawing)
{
    std::map<int, std::vector<DrawnLeaf>> members;
    // The two vectors run in parallel: `trainingGroups` needs an entry for each drawn leaf, and
    // this is not checked.
    for (std::size_t i = 0; i < drawn.size(); ++i) members[trainingGroups[i]].push_back(drawn[i]);
    HostAngles angles;
    for (const auto& [group, leaves] : members) angles.degrees_[group] = commonAxisDegrees(leaves, drawing);
    return angles;
}

double HostAngles::axisDegrees(int group) const
{
    if (degrees_.empty()) return 90.0;
    auto above = degrees_.lower_bound(group);
    if (above == degrees_.end()) return std::prev(above)->second;
    if (above->first == group || above == degrees_.begin()) return above->second;
    const auto below = std::prev(above);
    const double k = group;
    // With 40 degrees at rank 2 and 70 at rank 5, rank 3 gives 40 + 1 * 30 / 3 = 50. The keys
    // differ here, so the divisor is never zero.
    return below->second +
           (k - below->first) * (above->second - below->second) / (above->first - below->first);
}

}  // namespace fit
