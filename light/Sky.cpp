#include "light/Sky.h"

#include <cmath>
#include <string>

namespace light {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;

// Radiance at zenith angle theta, up to a constant.
double radianceAt(Radiance radiance, double theta)
{
    return radiance == Radiance::uniform ? 1.0 : (1.0 + 2.0 * std::cos(theta)) / 3.0;
}

// The horizontal irradiance from the ring of zenith angles [a, b], up to the
// constant: the integral of L(theta) cos(theta) sin(theta) dtheta, by
// Simpson's rule on enough steps for double precision at these sizes.
double ringIrradiance(Radiance radiance, double a, double b)
{
    constexpr int steps = 256;
    const double h = (b - a) / steps;
    double sum = 0.0;
    for (int i = 0; i <= steps; ++i) {
        const double theta = a + h * i;
        const double f = radianceAt(radiance, theta) * std::cos(theta) * std::sin(theta);
        sum += f * (i == 0 || i == steps ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0));
    }
    return sum * h / 3.0;
}

// Sector counts per ring, from the zenith down: a cap of one, then rings
// whose counts follow their circumference, for `count` in all.
std::vector<int> ringCounts(int count)
{
    if (count == defaultSkyDirections) return {1, 5, 10, 15, 15};
    std::vector<int> rings{1};
    if (count == 1) return rings;
    // Rings of equal zenith-angle width w hold sectors of solid angle
    // 2 pi (1 - cos) / count; pick the ring number that gives the cap about
    // one sector's solid angle, then share the rest by each ring's area.
    const int ringTotal = std::max(1, static_cast<int>(std::lround(std::sqrt(count * pi / 4.0))));
    const double width = (pi / 2.0) / (ringTotal + 0.5);
    std::vector<double> share;
    double sum = 0.0;
    for (int r = 0; r < ringTotal; ++r) {
        const double a = width * (0.5 + r);
        const double b = a + width;
        share.push_back(std::cos(a) - std::cos(b));
        sum += share.back();
    }
    int left = count - 1;
    double carried = 0.0;
    for (int r = 0; r < ringTotal; ++r) {
        const double exact = share[r] / sum * (count - 1) + carried;
        int n = r + 1 == ringTotal ? left : static_cast<int>(std::lround(exact));
        n = std::max(0, std::min(n, left));
        carried = exact - n;
        left -= n;
        rings.push_back(n);
    }
    return rings;
}

}  // namespace

std::vector<SkyDirection> skyDirections(int count, Radiance radiance)
{
    if (count < 1 || count > 10000) {
        throw LightError("a sky has 1 to 10000 directions, not " + std::to_string(count));
    }
    const std::vector<int> rings = ringCounts(count);
    // Ring boundaries by equal solid angle per sector: the cumulative
    // sectors n give cos(theta) = 1 - n / count.
    std::vector<SkyDirection> sky;
    double total = 0.0;
    int before = 0;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (rings[r] == 0) continue;
        const double a = std::acos(1.0 - static_cast<double>(before) / count);
        before += rings[r];
        const double b = std::acos(std::max(0.0, 1.0 - static_cast<double>(before) / count));
        // The sector's direction at the ring's middle by solid angle.
        const double theta = std::acos(0.5 * (std::cos(a) + std::cos(b)));
        const double weight = ringIrradiance(radiance, a, b) / rings[r];
        for (int k = 0; k < rings[r]; ++k) {
            // Rings turned half a sector from each other, so the directions do not line up.
            const double phi = 2.0 * pi * (k + 0.5 * (r % 2)) / rings[r];
            sky.push_back(
                {std::sin(theta) * std::sin(phi), std::sin(theta) * std::cos(phi), std::cos(theta), weight});
            total += weight;
        }
    }
    for (SkyDirection& d : sky) d.weight /= total;
    return sky;
}

SkyDirection sunFromAngles(double elevation, double azimuth)
{
    if (!std::isfinite(elevation) || !std::isfinite(azimuth)) {
        throw LightError("the sun's elevation and azimuth must be numbers");
    }
    if (!(elevation > 0.0 && elevation <= 90.0)) {
        throw LightError("the sun is " + std::to_string(elevation) +
                         " degrees above the horizon: it lights the canopy from above 0 up to 90");
    }
    const double e = elevation * degree;
    const double a = azimuth * degree;
    return {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e), 1.0};
}

SunAngles solarPosition(double latitude, double dayOfYear, double solarHour)
{
    if (!(latitude >= -90.0 && latitude <= 90.0)) throw LightError("a latitude lies from -90 to 90 degrees");
    if (!(dayOfYear >= 1.0 && dayOfYear <= 366.0)) throw LightError("a day of the year lies from 1 to 366");
    if (!(solarHour >= 0.0 && solarHour <= 24.0)) throw LightError("a solar hour lies from 0 to 24");
    const double declination = 23.45 * degree * std::sin(2.0 * pi * (284.0 + dayOfYear) / 365.0);
    const double hourAngle = (solarHour - 12.0) * 15.0 * degree;
    const double phi = latitude * degree;
    const double sinElevation =
        std::sin(phi) * std::sin(declination) + std::cos(phi) * std::cos(declination) * std::cos(hourAngle);
    const double elevation = std::asin(std::max(-1.0, std::min(1.0, sinElevation)));
    // Azimuth clockwise from north, from the sun's east and north components.
    const double east = -std::cos(declination) * std::sin(hourAngle);
    const double north =
        std::cos(phi) * std::sin(declination) - std::sin(phi) * std::cos(declination) * std::cos(hourAngle);
    double azimuth = std::atan2(east, north) / degree;
    if (azimuth < 0.0) azimuth += 360.0;
    return {elevation / degree, azimuth};
}

std::vector<WeightedDirection> lightDirections(const Illumination& illumination)
{
    const double share = illumination.directShare;
    if (!(share >= 0.0 && share <= 1.0)) {
        throw LightError("the direct share of the light lies from 0 to 1, not " + std::to_string(share));
    }
    const double skyShare = illumination.sun ? 1.0 - share : 1.0;
    if (skyShare > 0.0 && illumination.sky.empty()) {
        throw LightError("the sky has no directions to send its share of the light from");
    }
    std::vector<WeightedDirection> all;
    if (illumination.sun && share > 0.0) {
        SkyDirection sun = *illumination.sun;
        sun.weight = share;
        all.push_back({sun, true});
    }
    if (skyShare > 0.0) {
        for (SkyDirection d : illumination.sky) {
            d.weight *= skyShare;
            all.push_back({d, false});
        }
    }
    return all;
}

}  // namespace light
