// Light intercepted and absorbed by every face of a scene, ray-traced: the sky's and the sun's
// directions shot down over the plot, rays that leave the plot through a side coming back through the
// opposite one, and scattered light traced from the faces that intercepted it.
#ifndef PEMLO_LIGHT_TRACER_H
#define PEMLO_LIGHT_TRACER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "light/Scene.h"
#include "light/Sky.h"

namespace light {

// A leaf's optical properties; absorptance is what is left. Defaults for
// photosynthetically active radiation.
struct LeafOptics {
    double reflectance = 0.10;
    double transmittance = 0.05;
    double absorptance() const { return 1.0 - reflectance - transmittance; }
};

struct TraceOptions {
    Plot plot;
    // The plot stands for a field: a ray leaving it through a side comes back
    // through the opposite one. Off: the scene is lit alone on open ground.
    bool periodic = true;
    // Rays per unit of plot area per direction; 0 takes defaultRayDensity.
    double rayDensity = 0.0;
    int scatteringOrders = 0;  // orders of reflected and transmitted light traced
    LeafOptics optics;
    std::uint64_t seed = 1;
    int threads = 0;  // 0: every core; the results do not depend on it
};

// Rays per unit area that keep a canopy's intercepted fraction within 1 % of
// a run at 16 times the density: four rays over the area of the median face
// by area (half the faces' area lies in faces up to that size).
double defaultRayDensity(const Mesh& mesh);

// Per face, as a fraction of the horizontal irradiance above the canopy per
// unit of the face's area (1: a face lit as a horizontal plane above the
// canopy is): the direct and diffuse light it intercepts straight from the
// sun and sky, and what it absorbs of that and of the scattered light
// reaching it.
struct FaceLight {
    std::vector<double> direct;
    std::vector<double> diffuse;
    std::vector<double> absorbed;
    double total(std::size_t face) const { return direct[face] + diffuse[face]; }
};

// The whole plot's light, as fractions of what enters it from above.
// Without scattering intercepted + ground = 1 to rounding on a periodic plot;
// with it absorbed + escaped + groundTotal + untraced = 1.
struct CanopyLight {
    double intercepted = 0.0;  // by the faces, straight from sun and sky
    double interceptedDirect = 0.0;
    double interceptedDiffuse = 0.0;
    double ground = 0.0;       // straight from sun and sky
    double absorbed = 0.0;     // by the faces, scattered light included
    double escaped = 0.0;      // scattered back out through the top
    double groundTotal = 0.0;  // scattered light included
    double untraced = 0.0;     // scattered by the last order traced, not followed
    long long rays = 0;        // traced, segments between the plot's sides counted once
};

struct LightResult {
    FaceLight faces;
    CanopyLight canopy;
};

// A scene built once for tracing it under many skies: Embree's structure
// over the faces, with copies of those that reach past a side of a periodic
// plot shifted back into it.
class Tracer {
public:
    // Checks the scene (checkScene) and builds the structure; `mesh`'s arrays
    // are copied.
    Tracer(const Mesh& mesh, const TraceOptions& options);
    ~Tracer();
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;

    LightResult trace(const Illumination& illumination) const;

    // The fraction of rays from above that reach the ground unhindered at each
    // zenith angle (degrees, 0 to below 90), the azimuths drawn uniformly.
    std::vector<double> gapFractions(const std::vector<double>& zenithAngles) const;

    const TraceOptions& options() const;
    double rayDensity() const;  // as used

    // For the benchmark's floor: the ray segments the tracer shoots for one
    // direction (origin, direction, length, in the tracer's coordinates: from
    // the plot's corner on the ground), and a bare loop of Embree's
    // intersection calls over them on one thread, counting the hits.
    struct Segment {
        float origin[3];
        float direction[3];
        float length;
    };
    std::vector<Segment> segments(const SkyDirection& direction) const;
    std::size_t intersectAll(const std::vector<Segment>& segments) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

// The faces' light added up by organ. Power is a fraction of the horizontal
// irradiance times the plot's area, so a group's `intercepted` values add up
// to the canopy's.
struct OrganLight {
    int plant;  // -1 where the group is by rank alone
    int axis;   // -1 where the group is by plant or rank
    int kind;
    int rank;
    double area = 0.0;
    double intercepted = 0.0;  // direct + diffuse, fraction of the plot's incident light
    double interceptedDirect = 0.0;
    double absorbed = 0.0;
    // intercepted per unit area as a fraction of the horizontal irradiance.
    double meanIrradiance(double plotArea) const { return area > 0.0 ? intercepted * plotArea / area : 0.0; }
};

struct OrganTables {
    std::vector<OrganLight> plants;     // by plant
    std::vector<OrganLight> leafRanks;  // leaves by rank over the stand
    std::vector<OrganLight> leaves;     // by plant and axis, leaves only
};
OrganTables organLight(const std::vector<FaceIds>& ids, const std::vector<double>& areas,
                       const FaceLight& light, double plotArea);

// The gap fraction's usual zenith angles: 0 to 80 degrees by 10.
std::vector<double> gapZenithAngles();

}  // namespace light

#endif
