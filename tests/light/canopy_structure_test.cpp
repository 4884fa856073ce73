/*
 * Holds the canopy-structure functions to figures known beforehand: closed forms for flat,
 * upright, spherical and ellipsoidal leaf angles, and small meshes whose areas can be worked out
 * by hand. The helpers build input either as triangles, which canopyFaces or leafFaces turn into
 * faces with an area, an inclination in degrees and heights, or directly as such faces. These go
 * on to the angle statistics, layer densities, ellipsoidal fit and Beer's law. Random input comes
 * from fixed seeds, so each run judges the same draws. The last test sends one mesh through both
 * the face list and the accumulator, which must agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "light/CanopyStructure.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// Radians in one degree: multiply by it to go from degrees to radians, divide by it to go back.
// 1.0 / radian is therefore one radian in degrees, 57.296.
constexpr double radian = pi / 180.0;

// Triangles kept alive for a light::Mesh viewing them.
struct TestMesh {
    std::vector<float> positions;
    std::vector<std::uint32_t> triangles;

    // Expects three corners, since just three indices are added whatever the list holds. Vertices
    // are not shared between triangles, so face k owns vertices 3k to 3k + 2; tests that reach
    // into `triangles` count on that.
    void add(const std::vector<std::array<double, 3>>& corners)
    {
        // Taken before the corners go in, when the vertex count is still the index of the first
        // new one.
        const auto first = static_cast<std::uint32_t>(positions.size() / 3);
        for (const auto& c : corners)
            positions.insert(positions.end(), {float(c[0]), float(c[1]), float(c[2])});
        triangles.insert(triangles.end(), {first, first + 1, first + 2});
    }
    // A right triangle of legs `size` at `at`, facing along `normal` (unit).
    void addFacing(const std::array<double, 3>& normal, const std::array<double, 3>& at, double size)
    {
        // Any unit vector across the normal, then the one across both.
        std::array<double, 3> t = std::fabs(normal[2]) < 0.9
                                      ? std::array<double, 3>{-normal[1], normal[0], 0.0}
                                      : std::array<double, 3>{0.0, -normal[2], normal[1]};
        // The cross vector is as long as the sine of the angle between the normal and the axis
        // left out, so it needs scaling to 1. For a vertical normal the first choice would be (0,
        // 0, 0) and the division would fail, hence the switch at 0.9.
        const double length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        for (double& x : t) x /= length;
        // n x t: already of unit length, since n and t are unit vectors at right angles.
        const std::array<double, 3> s = {normal[1] * t[2] - normal[2] * t[1],
                                         normal[2] * t[0] - normal[0] * t[2],
                                         normal[0] * t[1] - normal[1] * t[0]};
        // In this order the edges satisfy t x s = n, so the winding faces along the normal asked
        // for. The area is size * size / 2, or 0.005 for legs of 0.1.
        add({at,
             {at[0] + size * t[0], at[1] + size * t[1], at[2] + size * t[2]},
             {at[0] + size * s[0], at[1] + size * s[1], at[2] + size * s[2]}});
    }
    // The mesh only points into the vectors: adding a triangle may move them, and destroying this
    // object frees them, so take the view after the last add and keep the object alive while it is
    // used.
    light::Mesh view() const
    {
        light::Mesh mesh;
        mesh.positions = positions.data();
        mesh.vertexCount = positions.size() / 3;
        mesh.triangles = triangles.data();
        mesh.faceCount = triangles.size() / 3;
        return mesh;
    }
};

// Inclinations drawn from the ellipsoidal density with parameter `chi`, by
// rejection in u = cos(inclination): there the density is proportional to
// (chi^2 + (1 - chi^2) u^2)^-2, largest at u = 0 or u = 1. Areas drawn
// apart from the angles.
std::vector<light::CanopyFace> drawEllipsoidal(double chi, int count, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto density = [chi](double u) {
        const double q = chi * chi + (1.0 - chi * chi) * u * u;
        return 1.0 / (q * q);
    };
    // The bracket runs steadily from chi^2 at u = 0 to 1 at u = 1, so the peak is at one of the
    // ends. For chi = 2 the ends give 1/16 and 1, for chi = 0.5 they give 16 and 1.
    const double largest = std::max(density(0.0), density(1.0));
    std::vector<light::CanopyFace> faces;
    while (static_cast<int>(faces.size()) < count) {
        const double u = uniform(random);
        // Keeps u with probability density(u) / largest. At chi = 1 the density is flat and
        // nothing is rejected, which leaves the spherical distribution.
        if (uniform(random) * largest >= density(u)) continue;
        light::CanopyFace face;
        // Areas from 0.5 to 1.5, independent of the angle: weighting by area then leaves the
        // expected distribution as it was, while code that ignored or misapplied the weights can
        // still show up in exact comparisons.
        face.area = 0.5 + uniform(random);
        face.inclination = std::acos(u) / radian;
        faces.push_back(face);
    }
    return faces;
}

// Faces as triangles over a 10 by 10 plot, their normals drawn from the
// spherical distribution: uniform over the upper hemisphere.
TestMesh sphericalMesh(int count, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    TestMesh mesh;
    for (int i = 0; i < count; ++i) {
        // Bands of equal height on a sphere have equal area, so a uniform z with a uniform azimuth
        // is uniform over the hemisphere.
        const double z = uniform(random);
        const double phi = 2.0 * pi * uniform(random);
        const double r = std::sqrt(1.0 - z * z);
        // The base corner is at least 0.2 high and the legs are 0.1 long, so no corner comes below
        // 0.1. The layer functions refuse faces under the ground, so a lower base would break the
        // tests that share this mesh.
        mesh.addFacing({r * std::cos(phi), r * std::sin(phi), z},
                       {10.0 * uniform(random), 10.0 * uniform(random), 0.2 + 2.0 * uniform(random)}, 0.1);
    }
    return mesh;
}

// Simpson's rule; `intervals` must be even. With 4 intervals the weights are 1, 4, 2, 4, 1: odd
// points get 4, inner even ones 2.
double simpson(const std::function<double(double)>& f, double a, double b, int intervals)
{
    const double h = (b - a) / intervals;
    double sum = f(a) + f(b);
    for (int i = 1; i < intervals; ++i) sum += f(a + i * h) * (i % 2 ? 4.0 : 2.0);
    return sum * h / 3.0;
}

// Zenith angles 0, 5, ... 85. The horizon is left out because quantities divided by the cosine
// have no value there; where G at 90 matters it is compared separately.
const std::vector<double> everyFiveDegrees = [] {
    std::vector<double> angles;
    for (int a = 0; a <= 85; a += 5) angles.push_back(a);
    return angles;
}();

}  // namespace

TEST(CanopyStructure, MeanProjectionIsTheAzimuthAverageOfTheProjectedArea)
{
    // |n . d| averaged over the face's azimuth by the midpoint rule.
    const int steps = 20000;
    // Up to a + t = 90 the face shows the same side at every azimuth and the average is plainly
    // cos a cos t, 0.612 for 30 and 45. Beyond that the sign turns over within the round and the
    // absolute value counts: 2 / pi for 90 and 90. The grid covers both cases.
    for (int a = 0; a <= 90; a += 15) {
        for (int t = 0; t <= 90; t += 15) {
            const double ca = std::cos(a * radian), sa = std::sin(a * radian);
            const double ct = std::cos(t * radian), st = std::sin(t * radian);
            double sum = 0.0;
            for (int k = 0; k < steps; ++k)
                sum += std::fabs(ca * ct + sa * st * std::cos(2.0 * pi * (k + 0.5) / steps));
            EXPECT_NEAR(light::meanProjection(a, t), sum / steps, 1e-8)
                << "inclination " << a << " zenith " << t;
        }
    }
}

TEST(CanopyStructure, FlatFacesCastCosineAndUprightFacesTwoOverPiSine)
{
    // Flat triangles lie in the plane z = 0.5, upright ones in x = 0.5. The upright areas grow
    // from 0.5 to 2.5, which must not matter as all share one inclination.
    TestMesh flat, upright;
    for (int i = 0; i < 5; ++i) {
        flat.add({{0.0 + i, 0.0, 0.5}, {1.0 + i, 0.0, 0.5}, {0.0 + i, 1.0, 0.5}});
        upright.add({{0.5, 0.0 + i, 0.0}, {0.5, 1.0 + i, 0.0}, {0.5, 0.0 + i, 1.0 + i}});
    }
    const auto flatFaces = light::canopyFaces(flat.view());
    const auto uprightFaces = light::canopyFaces(upright.view());
    // Exact equality is asked because the corners are exact in floats, so the normals are exactly
    // vertical or exactly level.
    EXPECT_EQ(light::meanTiltAngle(flatFaces), 0.0);
    EXPECT_EQ(light::meanTiltAngle(uprightFaces), 90.0);
    // Extinction is G divided by the cosine of the zenith angle, so the cosine found for flat
    // faces here is what makes their extinction 1 further down.
    for (int t = 0; t <= 90; t += 10) {
        EXPECT_NEAR(light::gFunction(flatFaces, t), std::cos(t * radian), 1e-15) << "zenith " << t;
        EXPECT_NEAR(light::gFunction(uprightFaces, t), 2.0 / pi * std::sin(t * radian), 1e-15)
            << "zenith " << t;
    }
    // Flat leaves shade unit ground per unit area from any direction.
    for (const auto& row : light::extinctionTable(flatFaces, 1.0)) EXPECT_NEAR(row.extinction, 1.0, 1e-14);
}

TEST(CanopyStructure, SphericalFacesOfAMeshHaveGOneHalfAndMeanTiltOneRadian)
{
    const TestMesh mesh = sphericalMesh(40000, 7);
    // A face count of 40000 sets the tolerances: 0.006 for G is about four standard errors.
    const auto faces = light::canopyFaces(mesh.view());
    // G(0) is the mean of a uniform cos a: its standard error here is 0.0015.
    for (double t : everyFiveDegrees) EXPECT_NEAR(light::gFunction(faces, t), 0.5, 0.006) << "zenith " << t;
    // The mean of a with density sin a over 0 to 90 degrees is exactly one radian, 57.3 degrees.
    // The spread of a is about 21.6 degrees, so the standard error is near 0.11 and 0.5 leaves
    // room.
    EXPECT_NEAR(light::meanTiltAngle(faces), 1.0 / radian, 0.5);
    // The share of each class is the band's share of the hemisphere.
    for (const auto& c : light::inclinationDistribution(faces)) {
        // A band's share is the difference of the cosines of its bounds: from 80 to 90 degrees
        // 0.174, from 0 to 10 only 0.015.
        EXPECT_NEAR(c.probability, std::cos(c.low * radian) - std::cos(c.high * radian), 0.006)
            << "class from " << c.low;
    }
}

TEST(CanopyStructure, FacesDrawnFromAnEllipsoidFitItsChiAndFollowItsG)
{
    // Below 1 the faces tend to stand upright, at 1 they are spherical, above 1 they tend to lie
    // flat. The fit must recover chi to 5 percent, from the faces alone.
    for (double chi : {0.5, 1.0, 2.0}) {
        const auto faces = drawEllipsoidal(chi, 40000, 11);
        const light::EllipsoidalFit fit = light::fitEllipsoidal(faces);
        EXPECT_NEAR(fit.chi, chi, 0.05 * chi) << "chi " << chi;
        EXPECT_LT(fit.rmsResidual, 0.005) << "chi " << chi;
        for (double t : everyFiveDegrees) {
            EXPECT_NEAR(light::gFunction(faces, t), light::ellipsoidalG(chi, t), 0.006)
                << "chi " << chi << " zenith " << t;
        }
    }
}

TEST(CanopyStructure, EllipsoidalDensityIntegratesToOneAndMeetsItsLimits)
{
    // Around 1 the ellipsoid passes from prolate to oblate and its eccentricity vanishes, about
    // 4.5e-5 at 1 +- 1e-9, where a closed form can lose its digits. The far values give narrow
    // peaks, near 90 degrees for 0.01 and near 0 for 50.
    for (double chi : {0.01, 0.3, 1.0 - 1e-9, 1.0, 1.0 + 1e-9, 3.0, 50.0}) {
        // Steps of 0.00045 degrees, fine against the narrowest peak, which is about half a degree
        // wide at chi = 0.01.
        const double total = simpson([chi](double a) { return light::ellipsoidalDensityPerDegree(chi, a); },
                                     0.0, 90.0, 200000);
        EXPECT_NEAR(total, 1.0, 1e-9) << "chi " << chi;
    }
    for (int t = 0; t <= 90; t += 10) {
        EXPECT_NEAR(light::ellipsoidalG(1.0, t), 0.5, 1e-15) << "zenith " << t;
        EXPECT_NEAR(light::ellipsoidalG(1.0 + 1e-9, t), 0.5, 1e-9) << "zenith " << t;
        // The spherical density is sin a per radian; the factor `radian` turns it into a density
        // per degree.
        EXPECT_NEAR(light::ellipsoidalDensityPerDegree(1.0, t), std::sin(t * radian) * radian, 1e-15);
        // Towards its ends the ellipsoid's faces stand upright or lie flat.
        EXPECT_NEAR(light::ellipsoidalG(1e-4, t), 2.0 / pi * std::sin(t * radian), 1e-3) << "zenith " << t;
        EXPECT_NEAR(light::ellipsoidalG(1e4, t), std::cos(t * radian), 1e-3) << "zenith " << t;
    }
    // The usual approximate extinction coefficient stays near the exact one.
    for (double chi : {0.2, 0.5, 1.0, 2.0, 5.0, 10.0}) {
        // Stops at 80, as the tangent grows without bound towards the horizon. For chi = 1 at the
        // zenith the approximation gives 1 / 2.0014 = 0.4997 against the exact 0.5.
        for (int t = 0; t <= 80; t += 10) {
            const double tangent = std::tan(t * radian);
            const double approximate =
                std::sqrt(chi * chi + tangent * tangent) / (chi + 1.774 * std::pow(chi + 1.182, -0.733));
            EXPECT_NEAR(light::ellipsoidalExtinction(chi, t) / approximate, 1.0, 0.003)
                << "chi " << chi << " zenith " << t;
        }
    }
}

TEST(CanopyStructure, FitRunsToItsBoundsForFlatAndUprightFaces)
{
    std::vector<light::CanopyFace> flat(3), upright(3);
    // Only the area is set: the inclination is left to be the 0 of a value-initialised face.
    for (auto& f : flat) f.area = 1.0;
    for (auto& f : upright) f = {1.0, 90.0, {}};
    // No finite chi is best for flat faces and no positive one for upright faces, so the fit ends
    // on the limit of its range, and exactly on it. A change of that range has to be made here
    // too.
    EXPECT_EQ(light::fitEllipsoidal(flat).chi, 1000.0);
    EXPECT_EQ(light::fitEllipsoidal(upright).chi, 0.001);
    EXPECT_LT(light::fitEllipsoidal(flat).rmsResidual, 1e-3);
    EXPECT_LT(light::fitEllipsoidal(upright).rmsResidual, 1e-3);
}

TEST(CanopyStructure, LeafAreaIndexAndDensityShareOutTheLeavesArea)
{
    // A leaf standing upright from the ground to 1 (two triangles), a flat
    // leaf at 0.3, a leaf on the ground and a stem that is not counted.
    TestMesh mesh;
    mesh.add({{0.0, 0.0, 0.0}, {0.5, 0.0, 0.0}, {0.5, 0.0, 1.0}});
    mesh.add({{0.0, 0.0, 0.0}, {0.5, 0.0, 1.0}, {0.0, 0.0, 1.0}});
    // Areas by hand: the upright triangles 0.25 each, this flat leaf 0.5, the ground leaf 0.25 and
    // the stem 0.1. The leaves make 1.25.
    mesh.add({{0.0, 0.0, 0.3}, {1.0, 0.0, 0.3}, {0.0, 1.0, 0.3}});
    mesh.add({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.5, 0.0}});
    mesh.add({{0.0, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.0, 0.0, 2.0}});
    // One entry a face, in the order of the mesh. The last has kind 0, the stem, so four of the
    // five faces remain.
    const std::vector<light::FaceIds> ids = {{0, 0, 1, light::leafKind, 1},
                                             {0, 0, 1, light::leafKind, 1},
                                             {0, 0, 2, light::leafKind, 2},
                                             {0, 0, 3, light::leafKind, 3},
                                             {0, 0, 0, 0, 0}};
    const light::Plot plot = light::gridPlot(2, 1, 1.0);
    const auto leaves = light::leafFaces(mesh.view(), ids);
    ASSERT_EQ(leaves.size(), 4u);

    const std::vector<double> areas = light::faceAreas(mesh.view());
    const double lai = light::leafAreaIndex(leaves, plot);
    EXPECT_DOUBLE_EQ(lai * plot.area(), areas[0] + areas[1] + areas[2] + areas[3]);

    // The layers reach from the ground to the highest leaf at 1, not to the stem's 2, so each is
    // 0.25 thick.
    const auto layers = light::leafAreaDensity(leaves, plot, 4);
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers.front().bottom, 0.0);
    EXPECT_EQ(layers.back().top, 1.0);
    double sum = 0.0;
    // Density times thickness, summed over the layers, must give back the leaf area index: nothing
    // is lost or counted twice at the bounds.
    for (const auto& layer : layers) sum += layer.density * (layer.top - layer.bottom);
    EXPECT_NEAR(sum, lai, 1e-15);
    // The upright leaf, 0.5 wide, fills each layer alike; the flat leaves lie in the first two.
    const double upright = 0.5 * 0.25 / (plot.area() * 0.25);
    // The leaf at height 0 has no vertical extent and sits on the lowest bound; it must still
    // count in the first layer. The one at 0.3 falls in the second, from 0.25 to 0.5.
    EXPECT_NEAR(layers[0].density, upright + 0.25 / (plot.area() * 0.25), 1e-15);
    EXPECT_NEAR(layers[1].density, upright + 0.5 / (plot.area() * 0.25), 1e-15);
    EXPECT_NEAR(layers[2].density, upright, 1e-15);
    EXPECT_NEAR(layers[3].density, upright, 1e-15);
}

TEST(CanopyStructure, TriangleIsSharedOutByTheAreaInEachLayer)
{
    // Corners at heights 0, 0 and 1: the part below h is the whole less the
    // similar triangle above it, 1 - (1 - h)^2.
    TestMesh mesh;
    mesh.add({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 1.0}});
    const auto faces = light::canopyFaces(mesh.view());
    EXPECT_NEAR(faces[0].inclination, 45.0, 1e-12);
    const auto layers = light::leafAreaDensity(faces, light::gridPlot(1, 1, 1.0), 2);
    const double area = faces[0].area;
    // With h = 0.5 the lower half holds 1 - 0.25 = 0.75 of the area. The plot's area is 1, so
    // density times the thickness 0.5 is the area itself.
    EXPECT_NEAR(layers[0].density * 0.5, 0.75 * area, 1e-15);
    EXPECT_NEAR(layers[1].density * 0.5, 0.25 * area, 1e-15);
}

TEST(CanopyStructure, InclinationClassesAddUpToOneAtAnyWidth)
{
    const auto faces = drawEllipsoidal(1.5, 2000, 3);
    // 25 does not divide 90, so the integral uses each class's own bounds instead of the width.
    for (double width : {10.0, 25.0, 7.5, 90.0}) {
        const auto classes = light::inclinationDistribution(faces, width);
        double probability = 0.0, integral = 0.0;
        for (const auto& c : classes) {
            probability += c.probability;
            integral += c.densityPerDegree * (c.high - c.low);
        }
        EXPECT_NEAR(probability, 1.0, 1e-12) << "width " << width;
        EXPECT_NEAR(integral, 1.0, 1e-12) << "width " << width;
        EXPECT_EQ(classes.front().low, 0.0);
        EXPECT_EQ(classes.back().high, 90.0);
    }
    // Bounds belong to the class above them, 90 to the last.
    const std::vector<light::CanopyFace> edges = {{1.0, 0.0, {}}, {1.0, 30.0, {}}, {2.0, 90.0, {}}};
    // The areas 1, 1 and 2 give shares of 0.25, 0.25 and 0.5. The face at 30 counts from 30 to 60,
    // and the one at 90 opens no fourth class.
    const auto classes = light::inclinationDistribution(edges, 30.0);
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0].probability, 0.25);
    EXPECT_EQ(classes[1].probability, 0.25);
    EXPECT_EQ(classes[2].probability, 0.5);
    EXPECT_EQ(classes[2].densityPerDegree, 0.5 / 30.0);
}

TEST(CanopyStructure, BeerLawMatchesTheCanopysKnownDiffuseInterception)
{
    // Flat leaves shade alike from every direction: the sky's shape does not matter.
    const auto overcast = light::skyDirections(46, light::Radiance::standardOvercast);
    const std::vector<light::CanopyFace> flat = {{1.0, 0.0, {}}};
    // Extinction 1 in every direction with leaf area index 2 leaves exp(-2), so 0.865 is
    // intercepted.
    EXPECT_NEAR(
        light::beerInterceptedFraction(overcast, light::gFunction(flat, light::zenithAngles(overcast)), 2.0),
        1.0 - std::exp(-2.0), 1e-14);
    // Spherical leaves under a uniform sky transmit 2 E3(L / 2); a fine sky
    // comes within its discretisation of that.
    const auto sky = light::skyDirections(2000, light::Radiance::uniform);
    const std::vector<double> g = light::ellipsoidalG(1.0, light::zenithAngles(sky));
    for (double lai : {0.5, 2.0, 5.0}) {
        const double x = lai / 2.0;
        // E3 from E1 by the recurrence, with E1(x) = -Ei(-x), as std::expint is Ei. For LAI 2, x
        // is 1, E3 is 0.1097 and the intercepted share 0.781.
        const double e3 = 0.5 * (std::exp(-x) * (1.0 - x) - x * x * std::expint(-x));
        EXPECT_NEAR(light::beerInterceptedFraction(sky, g, lai), 1.0 - 2.0 * e3, 5e-4) << "LAI " << lai;
    }
    // One direction at 60 degrees through spherical leaves: K = 1.
    EXPECT_NEAR(light::beerInterceptedFraction(light::ellipsoidalExtinction(1.0, 60.0), 2.0),
                1.0 - std::exp(-2.0), 1e-15);
}

TEST(CanopyStructure, BadInputIsRefusedWithAReason)
{
    TestMesh mesh;
    mesh.add({{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}});
    TestMesh broken = mesh;
    // The mesh has vertices 0 to 2, so index 7 points past them.
    broken.triangles[2] = 7;
    // The third member holds the corner heights in ascending order. The lowest, 0.1, lies under
    // the raised ground at 0.2 but above the usual one.
    const std::vector<light::CanopyFace> faces = {{1.0, 30.0, {0.1, 0.2, 0.3}}};
    const std::vector<light::CanopyFace> none;
    const light::Plot plot = light::gridPlot(1, 1, 1.0);
    light::Plot raised = plot;
    raised.ground = 0.2;
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // Each call is wrapped in a function so that it runs, and throws, only inside EXPECT_THROW
    // below, with its name to tell which case was let through.
    const Case cases[] = {
        {"flags not one a face", [&] { light::canopyFaces(mesh.view(), std::vector<bool>(2, true)); }},
        {"ids not one a face", [&] { light::leafFaces(mesh.view(), {}); }},
        {"index past the vertices", [&] { light::canopyFaces(broken.view()); }},
        {"plot of no area", [&] { light::leafAreaIndex(faces, light::Plot{}); }},
        {"no layers", [&] { light::leafAreaDensity(faces, plot, 0); }},
        {"face below the ground", [&] { light::leafAreaDensity(faces, raised, 2); }},
        {"class width 0", [&] { light::inclinationDistribution(faces, 0.0); }},
        {"no area to weigh", [&] { light::gFunction(none, 0.0); }},
        {"inclination past 90",
         [&] {
             light::meanTiltAngle({{1.0, 91.0, {}}});
         }},
        {"negative area",
         [&] {
             light::meanTiltAngle({{-1.0, 10.0, {}}});
         }},
        {"extinction at the horizon", [&] { light::extinctionCoefficient(0.5, 90.0); }},
        {"chi 0", [&] { light::ellipsoidalG(0.0, 10.0); }},
        {"direction below the horizon",
         [&] {
             light::zenithAngles({{0.0, 1.0, -0.1, 1.0}});
         }},
        {"G not one a direction",
         [&] {
             light::beerInterceptedFraction({{0.0, 0.0, 1.0, 1.0}}, {}, 1.0);
         }},
        {"negative leaf area index", [&] { light::beerInterceptedFraction(0.5, -1.0); }},
    };
    for (const Case& c : cases) EXPECT_THROW(c.call(), light::LightError) << c.name;
}

// The accumulator keeps bins, not faces: its figures must be the faces' own.
TEST(CanopyStructure, AccumulatedFiguresAgreeWithThoseOfTheFacesThemselves)
{
    const TestMesh mesh = sphericalMesh(20000, 23);
    const auto faces = light::canopyFaces(mesh.view());
    light::CanopyAccumulator binned;
    binned.addMesh(mesh.view());
    ASSERT_EQ(binned.faceCount(), faces.size());
    // Equality to the last bit: floating-point sums depend on their order, so both ways must add
    // the areas in the same one.
    EXPECT_EQ(light::canopyArea(mesh.view()), binned.area()) << "the area summed without the faces";
    for (double t : everyFiveDegrees) {
        EXPECT_NEAR(binned.gFunction(t), light::gFunction(faces, t), 1e-6) << "zenith " << t;
    }
    // Apart from the loop, whose angles end at 85.
    EXPECT_NEAR(binned.gFunction(90.0), light::gFunction(faces, 90.0), 1e-6);
    EXPECT_NEAR(binned.meanTiltAngle(), light::meanTiltAngle(faces), 1e-12);
    const auto exactClasses = light::inclinationDistribution(faces, 10.0);
    const auto binnedClasses = binned.inclinationDistribution(10.0);
    ASSERT_EQ(binnedClasses.size(), exactClasses.size());
    for (std::size_t k = 0; k < exactClasses.size(); ++k) {
        EXPECT_NEAR(binnedClasses[k].probability, exactClasses[k].probability, 1e-12) << "class " << k;
    }
    const light::Plot plot = light::gridPlot(1, 1, 10.0);
    EXPECT_EQ(binned.leafAreaIndex(plot), light::leafAreaIndex(faces, plot));
    const auto exactLayers = light::leafAreaDensity(faces, plot, 7);
    const auto binnedLayers = binned.leafAreaDensity(plot, 7);
    ASSERT_EQ(binnedLayers.size(), exactLayers.size());
    double lai = 0.0;
    for (std::size_t k = 0; k < exactLayers.size(); ++k) {
        EXPECT_EQ(binnedLayers[k].top, exactLayers[k].top) << "layer " << k;
        // Densities may differ by a thousandth, since the bins only approximate how a face spreads
        // over the layers, but the layer bounds must match exactly and the total area is held to
        // 1e-12 below.
        EXPECT_NEAR(binnedLayers[k].density, exactLayers[k].density, 1e-3 * exactLayers[k].density)
            << "layer " << k;
        lai += binnedLayers[k].density * (binnedLayers[k].top - binnedLayers[k].bottom);
    }
    EXPECT_NEAR(lai, binned.leafAreaIndex(plot), 1e-12) << "the layers hold all the area";
    const light::EllipsoidalFit exactFit = light::fitEllipsoidal(faces);
    EXPECT_NEAR(binned.fitEllipsoidal().chi, exactFit.chi, 1e-4 * exactFit.chi);

    // Flat and upright faces sit at the ends of the bins.
    light::CanopyAccumulator ends;
    ends.add({1.0, 0.0, {}});
    ends.add({2.0, 90.0, {}});
    const std::vector<light::CanopyFace> endFaces = {{1.0, 0.0, {}}, {2.0, 90.0, {}}};
    for (double t : everyFiveDegrees) EXPECT_NEAR(ends.gFunction(t), light::gFunction(endFaces, t), 1e-15);

    light::CanopyAccumulator bad;
    EXPECT_THROW(bad.add({-1.0, 10.0, {}}), light::LightError);
    EXPECT_THROW(bad.add({1.0, 91.0, {}}), light::LightError);
    EXPECT_THROW(bad.add({1.0, 10.0, {0.3, 0.2, 0.1}}), light::LightError);
    // Follows three refused adds on the same accumulator: it must still have no area, so a refused
    // face may leave nothing behind.
    EXPECT_THROW(bad.gFunction(0.0), light::LightError) << "no area to weigh";
}
