// The tracer held to physics: every ray ends somewhere, a turbid layer follows Beer's law, a lone face
// intercepts its projected area, and the organs add up to the canopy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "light/Scene.h"
#include "light/Sky.h"
#include "light/Tracer.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Triangles as the light library views them, owned.
struct Triangles {
    std::vector<float> positions;
    std::vector<std::uint32_t> indices;
    // One entry a triangle, in the order of the triangles, as organLight pairs them with areas and
    // face values.
    std::vector<light::FaceIds> ids;

    void add(const double (&corners)[3][3], light::FaceIds id = {0, 0, 0, light::leafKind, 1})
    {
        for (const auto& c : corners) {
            // The index is taken before its vertex is pushed, when the vertex count is still the
            // number the vertex will get.
            indices.push_back(static_cast<std::uint32_t>(positions.size() / 3));
            for (double v : c) positions.push_back(static_cast<float>(v));
        }
        ids.push_back(id);
    }
    // Points into the vectors without copying: it goes stale when a triangle is added or this
    // object ends.
    light::Mesh mesh() const
    {
        return {positions.data(), positions.size() / 3, indices.data(), indices.size() / 3};
    }
};

// A horizontal square as two triangles.
void addSquare(Triangles& t, double x, double y, double z, double side, light::FaceIds id)
{
    // Both halves share the diagonal and wind the same way, facing up. A square takes two
    // consecutive faces, so the k-th square, counted from 0, is faces 2k and 2k + 1.
    t.add({{x, y, z}, {x + side, y, z}, {x + side, y + side, z}}, id);
    t.add({{x, y, z}, {x + side, y + side, z}, {x, y + side, z}}, id);
}

enum class Leaves { spherical, horizontal };

// Small equilateral leaves placed at random in a layer over the unit plot, at
// leaf area index `lai`: a turbid medium, as Beer's law supposes.
Triangles turbidLayer(double lai, Leaves leaves, double side = 0.02, std::uint32_t seed = 7)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double area = std::sqrt(3.0) / 4.0 * side * side;
    // Leaves needed for the index over a plot of area 1, rounded to the nearest: with side 0.02 a
    // leaf has 0.000173, so LAI 2 takes 11547 leaves; with side 0.05 it takes 1848.
    const int count = static_cast<int>(std::lround(lai / area));
    // Distance from an equilateral triangle's centre to its corners.
    const double radius = side / std::sqrt(3.0);
    Triangles t;
    for (int i = 0; i < count; ++i) {
        // The normal: uniform over the sphere, or straight up.
        double n[3] = {0.0, 0.0, 1.0};
        if (leaves == Leaves::spherical) {
            // Uniform z from -1 to 1 with a uniform azimuth covers the whole sphere evenly, since
            // bands of equal height have equal area.
            const double z = 2.0 * u(random) - 1.0;
            const double phi = 2.0 * pi * u(random);
            const double r = std::sqrt(1.0 - z * z);
            n[0] = r * std::cos(phi);
            n[1] = r * std::sin(phi);
            n[2] = z;
        }
        // Two directions in the leaf's plane.
        double a[3] = {1.0, 0.0, 0.0};
        // The helper axis must not run along the normal, or the cross product below would vanish.
        // With the x axis kept up to 0.9, its length stays at least sqrt(1 - 0.81) = 0.44. The
        // comma makes both assignments depend on the condition.
        if (std::fabs(n[0]) > 0.9) a[0] = 0.0, a[1] = 1.0;
        double e1[3] = {n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0]};
        const double l = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
        for (double& v : e1) v /= l;
        // Of unit length already, because n and e1 are unit vectors at right angles.
        const double e2[3] = {n[1] * e1[2] - n[2] * e1[1], n[2] * e1[0] - n[0] * e1[2],
                              n[0] * e1[1] - n[1] * e1[0]};
        // Heights from 0.2 to 0.8 keep even leaves of side 0.05, with a radius of 0.029, clear of
        // the ground. Sideways, leaves may stick out over the plot's edge; a periodic plot brings
        // that part back in on the other side.
        const double centre[3] = {u(random), u(random), 0.2 + 0.6 * u(random)};
        // A random turn within the leaf's plane, so that level leaves do not all point the same
        // way.
        const double turn = 2.0 * pi * u(random);
        double corners[3][3];
        for (int c = 0; c < 3; ++c) {
            const double angle = turn + 2.0 * pi * c / 3.0;
            for (int k = 0; k < 3; ++k)
                corners[c][k] = centre[k] + radius * (std::cos(angle) * e1[k] + std::sin(angle) * e2[k]);
        }
        // Gives each leaf its own number, which keeps them apart as organs.
        t.add(corners, {0, i, 0, light::leafKind, 1});
    }
    return t;
}

light::TraceOptions unitPlot(bool periodic = true)
{
    light::TraceOptions options;
    // The bounds x0, y0, x1, y1 and then the height of the ground. The area of 1 lets tests use
    // sums over faces as fractions of the incident light without dividing by the plot.
    options.plot = {0.0, 0.0, 1.0, 1.0, 0.0};
    options.periodic = periodic;
    return options;
}

light::Illumination sunOnly(double elevation, double azimuth)
{
    light::Illumination light;
    light.sun = light::sunFromAngles(elevation, azimuth);
    // Everything comes from the sun and nothing from the sky, so the faces' direct values are
    // their whole irradiance.
    light.directShare = 1.0;
    return light;
}

// Turns values per unit of face area into a total, given the faces' areas as weights. The weights
// must be at least as many as the values.
double sum(const std::vector<double>& values, const std::vector<double>& weights)
{
    double s = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) s += values[i] * weights[i];
    return s;
}

TEST(LightEnergy, WithoutScatteringEveryRayEndsOnAFaceOrTheGround)
{
    const Triangles layer = turbidLayer(2.0, Leaves::spherical, 0.05);
    light::Illumination light;
    light.sun = light::sunFromAngles(35.0, 120.0);
    const light::Tracer tracer(layer.mesh(), unitPlot());
    const light::LightResult r = tracer.trace(light);
    // Fractions of the incident light. No scattering is asked for, so a ray has just two ends, and
    // a sum below 1 would mean that rays slip out of the periodic scene.
    EXPECT_NEAR(r.canopy.intercepted + r.canopy.ground, 1.0, 1e-12);
    EXPECT_NEAR(r.canopy.interceptedDirect + r.canopy.interceptedDiffuse, r.canopy.intercepted, 1e-12);
    // The faces' own values, times their areas, give back the canopy's.
    const std::vector<double> areas = light::faceAreas(layer.mesh());
    EXPECT_NEAR(sum(r.faces.direct, areas), r.canopy.interceptedDirect, 1e-12);
    EXPECT_NEAR(sum(r.faces.diffuse, areas), r.canopy.interceptedDiffuse, 1e-12);
}

TEST(LightEnergy, WithScatteringAbsorbedEscapedAndGroundAddUpToTheIncidentLight)
{
    const Triangles layer = turbidLayer(3.0, Leaves::spherical, 0.05);
    light::TraceOptions options = unitPlot();
    options.scatteringOrders = 3;
    // Reflectance and transmittance: half of what a leaf intercepts is sent on and half absorbed.
    options.optics = {0.3, 0.2};  // much scattered, so that a leak would show
    const light::LightResult r = light::Tracer(layer.mesh(), options).trace(light::Illumination{});
    const light::CanopyLight& c = r.canopy;
    // Orders of scattering are finite, so some light is still under way after the third. It must
    // be booked as untraced, or the balance would fall short of 1.
    EXPECT_NEAR(c.absorbed + c.escaped + c.groundTotal + c.untraced, 1.0, 1e-9);
    EXPECT_GT(c.escaped, 0.0);
    // `ground` is what arrives unscattered; the total adds what leaves send down.
    EXPECT_GT(c.groundTotal, c.ground);
    // Scattering adds to what the leaves absorb, beyond their share of what they intercept.
    EXPECT_GT(c.absorbed, options.optics.absorptance() * c.intercepted);
    const std::vector<double> areas = light::faceAreas(layer.mesh());
    EXPECT_NEAR(sum(r.faces.absorbed, areas), c.absorbed, 1e-9);
}

// Beer's law: the gap fraction of a turbid layer at zenith angle theta is
// exp(-G LAI / cos theta), G = 0.5 for spherical leaves and cos theta for level ones.
TEST(LightBeersLaw, GapFractionOfATurbidLayerMatchesWithinOnePercentOfTheIncidentLight)
{
    const std::vector<double> zeniths{0.0, 20.0, 40.0, 60.0};
    for (const Leaves leaves : {Leaves::spherical, Leaves::horizontal}) {
        // Uses the small default leaves, 23094 of them at LAI 4: Beer's law needs leaves that are
        // small and many, and larger ones would stray from it.
        for (const double lai : {0.5, 1.0, 2.0, 4.0}) {
            const Triangles layer = turbidLayer(lai, leaves);
            const std::vector<double> gaps = light::Tracer(layer.mesh(), unitPlot()).gapFractions(zeniths);
            for (std::size_t k = 0; k < zeniths.size(); ++k) {
                const double mu = std::cos(zeniths[k] * pi / 180.0);
                // For level leaves G and the cosine cancel, so the gap is exp(-LAI) at any zenith.
                // For spherical ones at LAI 2 it is exp(-1) = 0.368 overhead and exp(-2) = 0.135
                // at 60 degrees.
                const double g = leaves == Leaves::spherical ? 0.5 : mu;
                // The tolerance is absolute, a hundredth of the incident light, and not relative
                // to the gap, which is only about 0.018 for level leaves at LAI 4.
                EXPECT_NEAR(gaps[k], std::exp(-g * lai / mu), 0.01)
                    << (leaves == Leaves::spherical ? "spherical" : "horizontal") << " leaves, LAI " << lai
                    << ", zenith " << zeniths[k];
            }
        }
    }
}

// A face alone intercepts its area projected across the beam: irradiance
// |n.s| / sin(elevation) per unit of its area, the horizontal irradiance being 1.
TEST(LightGeometry, ALoneFaceInterceptsItsProjectedArea)
{
    Triangles t;
    t.add({{0.2, 0.3, 0.5}, {0.8, 0.4, 0.7}, {0.4, 0.9, 0.3}});
    // (b - a) x (c - a)
    const double normal[3] = {-0.14, 0.16, 0.34};
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // Not periodic: repeated copies of the face could shade it when the sun is low, and it would
    // no longer be alone.
    light::TraceOptions options = unitPlot(false);
    // Many rays, because one face catches only part of them and the result is held to half a
    // percent.
    options.rayDensity = 4.0e5;
    const light::Tracer tracer(t.mesh(), options);
    const struct {
        double elevation, azimuth;
    } suns[] = {{90.0, 0.0}, {60.0, 30.0}, {45.0, 200.0}, {30.0, 290.0}, {15.0, 90.0}};
    for (const auto& sun : suns) {
        const light::SkyDirection s = light::sunFromAngles(sun.elevation, sun.azimuth);
        // The absolute value lets the beam strike either side. With the sun overhead the normal
        // gives 0.34 / 0.401 = 0.848; dividing by s.z refers the result to horizontal irradiance.
        const double expected = std::fabs(normal[0] * s.x + normal[1] * s.y + normal[2] * s.z) / length / s.z;
        const light::LightResult r = tracer.trace(sunOnly(sun.elevation, sun.azimuth));
        EXPECT_NEAR(r.faces.direct[0], expected, 0.005 * expected)
            << "sun at elevation " << sun.elevation << ", azimuth " << sun.azimuth;
    }
}

TEST(LightGeometry, APeriodicLayerGivesTheSameFractionsWhateverTheExtentOfThePlot)
{
    const Triangles cell = turbidLayer(1.5, Leaves::spherical, 0.05);
    // The same layer repeated two by two over a plot twice as wide and deep.
    Triangles tiled;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            // Copies triangle f, shifted by whole cells. Leaves that stick out of one copy reach
            // into its neighbour, just as the periodic plot has them wrap round.
            for (std::size_t f = 0; f < cell.ids.size(); ++f) {
                double corners[3][3];
                for (int c = 0; c < 3; ++c) {
                    const float* p = &cell.positions[3 * cell.indices[3 * f + c]];
                    corners[c][0] = p[0] + i;
                    corners[c][1] = p[1] + j;
                    corners[c][2] = p[2];
                }
                tiled.add(corners);
            }
        }
    }
    light::TraceOptions wide = unitPlot();
    // Must span exactly the two by two cells, or the repeat would leave a gap or an overlap.
    wide.plot = {0.0, 0.0, 2.0, 2.0, 0.0};
    light::Illumination light;
    light.sun = light::sunFromAngles(25.0, 250.0);
    const light::CanopyLight small = light::Tracer(cell.mesh(), unitPlot()).trace(light).canopy;
    const light::CanopyLight large = light::Tracer(tiled.mesh(), wide).trace(light).canopy;
    // Near rather than equal, because the two plots are not sampled by the same rays.
    EXPECT_NEAR(small.intercepted, large.intercepted, 0.005);
    EXPECT_NEAR(small.interceptedDirect, large.interceptedDirect, 0.005);
}

TEST(LightOrgans, ALeafUnderAnotherGetsNoDirectLightAndTheOrgansAddUpToTheCanopy)
{
    Triangles t;
    // From 0.3 to 0.7 each way, while the lower leaf spans 0.35 to 0.65. With the sun straight
    // overhead the lower one is wholly in shadow, with 0.05 to spare. The squares become faces 0
    // and 1, 2 and 3, 4 and 5.
    addSquare(t, 0.3, 0.3, 0.8, 0.4, {0, 1, 0, light::leafKind, 2});    // the upper leaf
    addSquare(t, 0.35, 0.35, 0.4, 0.3, {0, 2, 0, light::leafKind, 1});  // below it, smaller
    addSquare(t, 0.0, 0.0, 0.1, 0.1, {1, 0, 0, 0, 0});                  // a stem piece of another plant
    light::Illumination light = sunOnly(90.0, 0.0);
    // Half the light is direct, so the level upper leaf gets 0.5 per unit area. The sky's half
    // still reaches the lower leaf, which is why only direct light is checked there.
    light.directShare = 0.5;
    light::TraceOptions options = unitPlot();
    options.rayDensity = 1.0e5;
    const light::Tracer tracer(t.mesh(), options);
    const light::LightResult r = tracer.trace(light);
    for (int f : {2, 3}) EXPECT_LT(r.faces.direct[f], 0.01) << "face " << f << " of the shaded leaf";
    for (int f : {0, 1}) EXPECT_NEAR(r.faces.direct[f], 0.5, 0.01) << "face " << f << " of the upper leaf";

    const std::vector<double> areas = light::faceAreas(t.mesh());
    const light::OrganTables organs = light::organLight(t.ids, areas, r.faces, 1.0);
    // Two plants, but the stem piece counts among neither the leaves nor the ranks.
    ASSERT_EQ(organs.plants.size(), 2u);
    ASSERT_EQ(organs.leaves.size(), 2u);
    ASSERT_EQ(organs.leafRanks.size(), 2u);
    double plants = 0.0;
    for (const auto& p : organs.plants) plants += p.intercepted;
    EXPECT_NEAR(plants, r.canopy.intercepted, 1e-12);
    // Holds because the first plant consists of its two leaves alone; a stem piece on it would
    // make the plant's sum larger.
    EXPECT_NEAR(organs.leaves[0].intercepted + organs.leaves[1].intercepted, organs.plants[0].intercepted,
                1e-12);
    // Ranks come out in ascending order, although rank 2 was added first. The second entry is thus
    // the upper leaf, of area 0.4 * 0.4 = 0.16.
    EXPECT_EQ(organs.leafRanks[0].rank, 1);
    EXPECT_NEAR(organs.leafRanks[1].area, 0.16, 1e-6);
}

TEST(LightDeterminism, TheSameSeedGivesTheSameBitsOnAnyThreadCount)
{
    const Triangles layer = turbidLayer(2.0, Leaves::spherical, 0.05);
    light::Illumination light;
    light.sun = light::sunFromAngles(40.0, 10.0);
    std::vector<light::LightResult> runs;
    // Three and eight threads split the work differently, so a result that hung on the split would
    // show.
    for (const int threads : {1, 3, 8}) {
        light::TraceOptions options = unitPlot();
        options.threads = threads;
        options.scatteringOrders = 2;
        runs.push_back(light::Tracer(layer.mesh(), options).trace(light));
    }
    for (std::size_t i = 1; i < runs.size(); ++i) {
        // Exact equality: floating-point sums change with their order, so partial results have to
        // be combined in an order that does not depend on the threads.
        EXPECT_EQ(runs[i].faces.direct, runs[0].faces.direct);
        EXPECT_EQ(runs[i].faces.diffuse, runs[0].faces.diffuse);
        EXPECT_EQ(runs[i].faces.absorbed, runs[0].faces.absorbed);
        EXPECT_EQ(runs[i].canopy.escaped, runs[0].canopy.escaped);
    }
}

TEST(LightDeterminism, AMeshAndItsPlotMovedTogetherGetTheSameBits)
{
    // The corners on a grid of 1/1024, so that moving them by whole units is exact in floats: the moved
    // scene is the same scene, and nothing of the light may depend on where it lies.
    Triangles layer = turbidLayer(2.0, Leaves::spherical, 0.05);
    // Near 1024 a float still resolves 1/8192, so multiples of 1/1024 survive the shift unrounded.
    for (float& v : layer.positions) v = std::round(v * 1024.0f) / 1024.0f;
    const double move[3] = {1024.0, -512.0, 8.0};
    Triangles moved = layer;
    for (std::size_t i = 0; i < moved.positions.size(); ++i)
        moved.positions[i] = static_cast<float>(moved.positions[i] + move[i % 3]);
    light::Illumination light;
    light.sun = light::sunFromAngles(35.0, 200.0);
    for (const bool periodic : {true, false}) {
        light::TraceOptions here = unitPlot(periodic);
        here.scatteringOrders = 1;
        light::TraceOptions there = here;
        // The ground moves up with the leaves, or the heights above it would differ.
        there.plot = {move[0], move[1], move[0] + 1.0, move[1] + 1.0, move[2]};
        const light::Tracer a(layer.mesh(), here);
        const light::Tracer b(moved.mesh(), there);
        const light::LightResult ra = a.trace(light);
        const light::LightResult rb = b.trace(light);
        const char* plot = periodic ? "periodic" : "alone";
        // Bits can match only if positions are taken relative to the plot before anything is
        // rounded; a calculation in absolute coordinates would round differently here and there.
        EXPECT_EQ(ra.faces.direct, rb.faces.direct) << plot;
        EXPECT_EQ(ra.faces.diffuse, rb.faces.diffuse) << plot;
        EXPECT_EQ(ra.faces.absorbed, rb.faces.absorbed) << plot;
        EXPECT_EQ(ra.canopy.ground, rb.canopy.ground) << plot;
        EXPECT_EQ(ra.canopy.groundTotal, rb.canopy.groundTotal) << plot;
        EXPECT_EQ(ra.canopy.escaped, rb.canopy.escaped) << plot;
        EXPECT_EQ(a.gapFractions(light::gapZenithAngles()), b.gapFractions(light::gapZenithAngles())) << plot;
    }
}

TEST(LightDensity, TheDefaultKeepsTheInterceptedFractionWithinOnePercentOfSixteenTimesAsManyRays)
{
    const Triangles layer = turbidLayer(1.0, Leaves::spherical, 0.04);
    light::Illumination light;
    light.sun = light::sunFromAngles(30.0, 45.0);
    light::TraceOptions options = unitPlot();
    const light::Tracer usual(layer.mesh(), options);
    // Reads the density the default tracer settled on, so the comparison follows the default if
    // that changes.
    options.rayDensity = 16.0 * usual.rayDensity();
    const light::Tracer dense(layer.mesh(), options);
    const double a = usual.trace(light).canopy.intercepted;
    const double b = dense.trace(light).canopy.intercepted;
    EXPECT_NEAR(a, b, 0.01 * b);
}

TEST(LightErrors, BadScenesAndOptionsAreRefusedWithTheirReason)
{
    Triangles good;
    good.add({{0.1, 0.1, 0.1}, {0.5, 0.1, 0.1}, {0.1, 0.5, 0.1}});
    Triangles nan = good;
    // The y of the second vertex.
    nan.positions[4] = std::nanf("");
    Triangles flat = good;
    // Puts the third corner midway between the other two: three distinct points on one line, hence
    // no area.
    for (int k = 0; k < 3; ++k) flat.positions[6 + k] = 0.5f * (flat.positions[k] + flat.positions[3 + k]);
    Triangles far = good;
    // Far outside the unit plot in x. This is refused for a periodic plot only, as the last check
    // shows.
    far.positions[0] = 5.0f;
    Triangles below = good;
    below.positions[2] = -1.0f;
    const Triangles none;
    light::TraceOptions noArea = unitPlot();
    // Makes x1 equal to x0, so the plot has no width.
    noArea.plot.x1 = 0.0;
    light::TraceOptions negativeDensity = unitPlot();
    negativeDensity.rayDensity = -1.0;
    light::TraceOptions tooOpaque = unitPlot();
    tooOpaque.optics = {0.7, 0.6};
    // `scene` is a reference, so the meshes above must outlive the table. `says` is a piece of the
    // expected message: rewording an error means changing it here.
    const struct {
        const char* what;
        const Triangles& scene;
        light::TraceOptions options;
        const char* says;
    } cases[] = {
        {"no faces", none, unitPlot(), "no faces"},
        {"a vertex that is no number", nan, unitPlot(), "not a finite point"},
        {"a degenerate face", flat, unitPlot(), "degenerate"},
        {"a face far beyond the plot", far, unitPlot(), "holds the stand"},
        {"a face under the ground", below, unitPlot(), "below the ground"},
        {"a plot of no area", good, noArea, "no area"},
        {"a negative ray density", good, negativeDensity, "ray density"},
        {"reflectance and transmittance above 1", good, tooOpaque, "add up to at most 1"},
    };
    for (const auto& c : cases) {
        try {
            light::Tracer tracer(c.scene.mesh(), c.options);
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const light::LightError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // A lone scene may reach beyond its plot.
    EXPECT_NO_THROW(light::Tracer(far.mesh(), unitPlot(false)));
}

TEST(LightSky, SkiesShareTheHorizontalIrradianceByTheirRadiance)
{
    for (const int count : {1, 46, 145}) {
        for (const auto radiance : {light::Radiance::standardOvercast, light::Radiance::uniform}) {
            const std::vector<light::SkyDirection> sky = light::skyDirections(count, radiance);
            ASSERT_EQ(sky.size(), static_cast<std::size_t>(count));
            double total = 0.0;
            for (const auto& d : sky) {
                EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0, 1e-12);
                // Strictly above the horizon, as a beam's path through the canopy grows with 1 /
                // z.
                EXPECT_GT(d.z, 0.0);
                total += d.weight;
            }
            EXPECT_NEAR(total, 1.0, 1e-12);
        }
    }
    // Under a uniform sky each sector of equal solid angle sends in proportion
    // to its cosine; the overcast sky favours the zenith more.
    const auto uniform = light::skyDirections(46, light::Radiance::uniform);
    const auto overcast = light::skyDirections(46, light::Radiance::standardOvercast);
    // Relies on the order of the directions, from near the zenith at 0 to the lowest at 45. The 2
    // percent allows for a weight that stands for a whole sector while z is a single direction in
    // it.
    EXPECT_NEAR(uniform[0].weight / uniform[45].weight, uniform[0].z / uniform[45].z,
                0.02 * uniform[0].z / uniform[45].z);
    EXPECT_GT(overcast[0].weight / overcast[45].weight, uniform[0].weight / uniform[45].weight);
    EXPECT_THROW(light::skyDirections(0, light::Radiance::uniform), light::LightError);
}

TEST(LightSun, SolarPositionAtKnownTimes)
{
    // At noon the elevation is 90 degrees less the distance between latitude and the sun's
    // declination, about 23.45 at midsummer: 90 - 45 + 23.45 = 68.45, and 90 - 30 + 23.45 = 83.45
    // in the south.
    const struct {
        double latitude, day, hour, elevation, azimuth;
    } cases[] = {
        {45.0, 172.0, 12.0, 68.45, 180.0},  // midsummer noon at 45 N: the sun due south
        {-30.0, 355.0, 12.0, 83.45, 0.0},   // midsummer noon at 30 S: nearly overhead, due north
        {0.0, 81.0, 6.0, 0.0, 90.0},        // the equinox at dawn on the equator: rising in the east
    };
    for (const auto& c : cases) {
        const light::SunAngles s = light::solarPosition(c.latitude, c.day, c.hour);
        EXPECT_NEAR(s.elevation, c.elevation, 0.5) << "latitude " << c.latitude << ", day " << c.day;
        // The remainder brings the difference into -180 to 180, so an azimuth of 359.5 is 0.5 from
        // due north and not 359.5.
        const double azimuthError = std::fabs(std::remainder(s.azimuth - c.azimuth, 360.0));
        EXPECT_LT(azimuthError, 1.0) << "latitude " << c.latitude << ", day " << c.day << ": " << s.azimuth;
    }
    EXPECT_THROW(light::sunFromAngles(-5.0, 0.0), light::LightError);
}

}  // namespace
