// What lights a canopy and how it is traced, as the tools' light options and Python set it.
#ifndef PEMLO_LIGHT_LIGHT_SETTINGS_H
#define PEMLO_LIGHT_LIGHT_SETTINGS_H

#include <cstdint>
#include <optional>

#include "light/Sky.h"
#include "light/Tracer.h"

namespace light {

// Where and when the sun stands, when its angles were worked out from them.
struct SunPlace {
    double latitude;
    double day;
    double hour;
};

struct LightSettings {
    Radiance radiance = Radiance::standardOvercast;
    int skyDirections = defaultSkyDirections;
    std::optional<SunAngles> sun;   // none: the sky alone
    std::optional<SunPlace> place;  // where the sun was worked out from, if it was
    double directShare = 0.5;       // the sun's share; only with a sun
    bool periodic = true;
    double rayDensity = 0.0;  // 0: defaultRayDensity of each scene
    int scatteringOrders = 0;
    LeafOptics optics;
    std::uint64_t seed = 1;
    int threads = 0;  // 0: every core

    // The sky's directions and the sun; without a sun the sky takes all the light.
    Illumination illumination() const;
    TraceOptions traceOptions(const Plot& plot) const;
};

// "overcast", "uniform"
const char* radianceName(Radiance radiance);

}  // namespace light

#endif
