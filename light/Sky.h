// The light above a canopy as a few directions, each with its share of the horizontal irradiance: a
// discretised diffuse sky and the sun.
#ifndef PEMLO_LIGHT_SKY_H
#define PEMLO_LIGHT_SKY_H

#include <optional>
#include <stdexcept>
#include <vector>

namespace light {

// A bad sky, sun, scene or option; the message says which and why.
class LightError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A direction toward the sky (unit length, z up, z > 0; x east, y north) and
// the share of the irradiance on a horizontal plane above the canopy that
// arrives from it.
struct SkyDirection {
    double x;
    double y;
    double z;
    double weight;
};

// How the diffuse sky's radiance varies with the zenith angle theta: the
// standard overcast sky, L proportional to (1 + 2 cos theta) / 3, or uniform.
enum class Radiance { standardOvercast, uniform };

// The default sky: 46 directions.
constexpr int defaultSkyDirections = 46;

// `count` directions over the upper hemisphere, each standing for a sector
// of equal solid angle: sectors in rings of equal zenith-angle width (1 at
// the zenith, then rings whose sector counts follow the ring's
// circumference: 1, 5, 10, 15, 15 for 46). Weights add up to 1.
// Throws LightError for a count below 1 or above 10000.
std::vector<SkyDirection> skyDirections(int count, Radiance radiance);

// The sun at `elevation` degrees above the horizon and `azimuth` degrees
// clockwise from north (east 90), weight 1. Throws LightError for an
// elevation outside (0, 90] or a number that is not finite.
SkyDirection sunFromAngles(double elevation, double azimuth);

// The sun's elevation and azimuth, degrees, at `latitude` degrees (north
// positive), day of the year 1 to 366 and solar hour 0 to 24 (12 at noon),
// by the usual declination and hour-angle formulas.
struct SunAngles {
    double elevation;
    double azimuth;
};
SunAngles solarPosition(double latitude, double dayOfYear, double solarHour);

// What lights the canopy: the sky's directions take `1 - directShare` of
// the horizontal irradiance and the sun, when there is one, `directShare`.
struct Illumination {
    std::vector<SkyDirection> sky = skyDirections(defaultSkyDirections, Radiance::standardOvercast);
    std::optional<SkyDirection> sun;
    double directShare = 0.5;
};

// Every direction of `illumination` with its weight scaled to its share;
// the sun, if any, first. Weights add up to 1: without a sun the sky takes
// it all. Throws LightError for a share outside [0, 1], or a sky without
// directions where it has a share.
struct WeightedDirection {
    SkyDirection direction;
    bool direct;  // the sun
};
std::vector<WeightedDirection> lightDirections(const Illumination& illumination);

}  // namespace light

#endif
