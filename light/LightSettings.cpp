// The light settings as the light library takes them.
#include "light/LightSettings.h"

namespace light {

Illumination LightSettings::illumination() const
{
    Illumination i;
    // The light:: is needed because the member skyDirections, a count, hides the function of the
    // same name in here.
    i.sky = light::skyDirections(skyDirections, radiance);
    if (sun) i.sun = sunFromAngles(sun->elevation, sun->azimuth);
    // Without a sun the share is set to 0 rather than left at the setting, so the result never
    // carries a share for a sun that is not there.
    i.directShare = sun ? directShare : 0.0;
    return i;
}

TraceOptions LightSettings::traceOptions(const Plot& plot) const
{
    TraceOptions o;
    o.plot = plot;
    o.periodic = periodic;
    o.rayDensity = rayDensity;
    o.scatteringOrders = scatteringOrders;
    o.optics = optics;
    o.seed = seed;
    o.threads = threads;
    return o;
}

const char* radianceName(Radiance radiance)
{
    return radiance == Radiance::uniform ? "uniform" : "overcast";
}

}  // namespace light
