// The forward model: the plug-in's own bending law, the host's drawing, comparisons of midribs, the written
// file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "plugin/ParameterFile.h"
#include "plugin/Pemlo.h"
#include "tests/fit/FitTestSupport.h"
#include "tools/fit/LeafError.h"
#include "tools/fit/ParameterText.h"

namespace {

constexpr double degree = 0.017453292519943295;

TEST(LawModel, AnglesAreThePluginsOwnForEachElementFromItsBase)
{
    fit::LawModel model(exampleParameters());
    model.set(knownLaw());
    std::vector<float> angles;
    model.bendingAngles(30, 12.5, 5.5f, angles);
    ASSERT_EQ(angles.size(), 30u);
    // The reference: a plug-in object holding the same parameters.
    char owner = 0;
    std::istringstream none;
    ParameterReadReport unused;
    PemloPlugin p(none, &owner, unused);
    setParameters(p, model.plugin());
    const double elementLength = 12.5 / 30;
    for (int i = 0; i < 30; ++i) {
        const float expected =
            p.computeBending(3, static_cast<float>(i * elementLength), static_cast<float>(elementLength),
                             static_cast<float>(30 * elementLength), 5.5f);
        EXPECT_EQ(angles[static_cast<std::size_t>(i)], expected) << "element " << i;
    }
    // Element 0 starts at the base, before the zone: it keeps its direction.
    EXPECT_EQ(angles[0], 0.0f);
}

TEST(LawModel, HostAndPlainDrawingsDifferOnlyPastTheVertical)
{
    struct Case {
        const char* name;
        float bend;        // of each of the 10 elements, radians
        double insertion;  // degrees
        bool passes;
    };
    const Case cases[] = {
        {"gentle bend from 60 degrees", 0.05f, 60.0, false},
        {"bend that ends pointing down", 0.15f, 60.0,
         false},  // 60 - 9 x 8.6 is above -90 before the last bend
        {"bend that curls past the downward vertical", 0.3f, 60.0, true},
        {"leaf leaning back past the upward vertical", 0.05f, 100.0, true},
        {"straight leaf leaning back", 0.0f, 100.0, false},
    };
    for (const Case& c : cases) {
        const std::vector<float> angles(10, c.bend);
        fit::Polyline host, plain;
        fit::drawMidrib(angles, 5.0, c.insertion * degree, fit::Drawing::host, host);
        fit::drawMidrib(angles, 5.0, c.insertion * degree, fit::Drawing::plain, plain);
        EXPECT_EQ(fit::passesVertical(angles, c.insertion * degree), c.passes) << c.name;
        const double apart = fit::squaredDistance(host, plain);
        if (c.passes)
            EXPECT_GT(apart, 1e-6) << c.name;
        else
            EXPECT_EQ(apart, 0.0) << c.name;
        EXPECT_NEAR(fit::polylineLength(host), 5.0, 1e-12) << c.name;
    }
    // Past the downward vertical the host turns the element back toward it: the tip hangs.
    const std::vector<float> curl(10, 0.3f);
    fit::Polyline host;
    fit::drawMidrib(curl, 10.0, 0.0, fit::Drawing::host, host);
    const double lastDirection = std::atan2(host[10].y - host[9].y, host[10].x - host[9].x);
    EXPECT_NEAR(lastDirection, -90.0 * degree, 0.31);
}

TEST(LawModel, BestTurnAndInsertionAreFoundExactlyForAPlainlyTurnedLeaf)
{
    const std::vector<float> angles = {0.0f, 0.0f, 0.1f, 0.1f, 0.2f, 0.2f};
    fit::Polyline drawn;
    fit::drawMidrib(angles, 8.0, 40.0 * degree, fit::Drawing::plain, drawn);
    fit::PreparedLeaf leaf;
    leaf.length = 8.0;
    fit::sampleEqualSegments(drawn, fit::comparedPoints, leaf.samples);
    for (fit::Drawing drawing : {fit::Drawing::plain, fit::Drawing::host}) {
        const fit::LeafFit f = fit::fitInsertion(angles, leaf, drawing);
        EXPECT_NEAR(f.insertion, 40.0 * degree, 1e-9) << fit::drawingName(drawing);
        EXPECT_NEAR(f.errorPercent, 0.0, 1e-5) << fit::drawingName(drawing);
    }
    // Sampling a line of equal segments agrees with sampling any line.
    fit::Polyline general;
    fit::sampleEvenly(drawn, fit::comparedPoints, general);
    EXPECT_LT(fit::squaredDistance(general, leaf.samples), 1e-24);
}

TEST(LawModel, AHangingLeafsInsertionAngleIsTheBestOverItsRangeNotALocalMinimum)
{
    // The measured leaves under laws that draw them past the vertical: the
    // host's drawing of some of them changes shape at many angles within the 20
    // degrees searched either way of the plain drawing's answer, so that the
    // error has many local minima there, where a golden-section search settled
    // in one of them.
    fit::MidribSource source;
    source.midribs = std::string(PEMLO_FIT_DATA_DIR) + "/midribs.csv";
    source.leaves = std::string(PEMLO_FIT_DATA_DIR) + "/leaves.csv";
    source.columns.leaf = "inerv";
    source.columns.x = "xr";
    source.columns.y = "yr";
    source.columns.plant = {"Source", "plant"};
    const std::vector<fit::PreparedLeaf> leaves = fit::prepareLeaves(fit::readMidribs(source));
    fit::LawModel model(exampleParameters());
    // Laws drawn at random within the fit's bounds, as its global stage draws them.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int better = 0;
    int passing = 0;
    for (int drawnLaw = 0; drawnLaw < 40; ++drawnLaw) {
        fit::LawValues law;
        law.bendZoneCenter = unit(random);
        law.bendZoneShare = unit(random);
        law.knots = {0.0f};
        law.angleDegrees = {180.0f * unit(random)};
        law.zoneLength = {0.1f + 0.9f * unit(random)};
        const std::string name = "law " + std::to_string(drawnLaw);
        model.set(law);
        std::vector<float> angles;
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            const fit::PreparedLeaf& leaf = leaves[i];
            model.bendingAngles(30, leaf.length, leaf.age, angles);
            // The range searched: 20 degrees either way of the plain drawing's best turn, scanned densely.
            fit::Polyline plain, samples;
            fit::drawMidrib(angles, leaf.length, 0.0, fit::Drawing::plain, plain);
            fit::sampleEqualSegments(plain, fit::comparedPoints, samples);
            const double centre = fit::bestTurn(samples, leaf.samples).angle;
            if (!fit::passesVertical(angles, centre)) continue;
            ++passing;
            double scanned = HUGE_VAL;
            for (int k = -400; k <= 400; ++k) {
                scanned = std::fmin(scanned, fit::errorAtInsertion(angles, leaf, centre + k * 0.05 * degree,
                                                                   fit::Drawing::host));
            }
            const fit::LeafFit f = fit::fitInsertion(angles, leaf, fit::Drawing::host);
            const fit::LeafFit golden = fit::fitInsertion(angles, leaf, fit::Drawing::host, true);
            EXPECT_EQ(f.errorPercent, fit::errorAtInsertion(angles, leaf, f.insertion, fit::Drawing::host))
                << name << ", leaf " << i << ": the error is not the one at the angle reported";
            EXPECT_LE(f.errorPercent, scanned * 1.001 + 1e-9)
                << name << ", leaf " << i << ": a scan of its range finds a better angle";
            EXPECT_LE(f.errorPercent, golden.errorPercent + 1e-12)
                << name << ", leaf " << i << ": the golden-section search found a better angle";
            if (f.errorPercent < golden.errorPercent - 1e-9) ++better;
        }
    }
    // The fault shows: on a share of them the golden-section search stopped in a local minimum.
    EXPECT_GT(passing, 1000) << "too few leaves past the vertical to try the search on";
    EXPECT_GT(better, passing / 40) << "the golden-section search was bettered on " << better << " of "
                                    << passing << " leaves past the vertical";
}

TEST(ParameterText, FittedEntriesAreReplacedAndTheRestKeptByteForByte)
{
    const std::string base = exampleParameters();
    const fit::LawValues law = fit::roundedForFile(knownLaw());
    const std::string text = fit::fittedParameters(base, law);

    std::istringstream in(text);
    ParameterReadReport report;
    char owner;
    PemloPlugin plugin(in, &owner, report);
    ASSERT_FALSE(report.failed()) << text;
    EXPECT_EQ(report.entriesRead, 17);
    EXPECT_EQ(plugin.bendZoneCenter, 0.45f);
    EXPECT_EQ(plugin.bendZoneShare, 0.65f);
    ASSERT_EQ(plugin.bendAngle.points.size(), 2u);
    EXPECT_EQ(plugin.bendAngle.points[1].x, 8.0f);
    EXPECT_EQ(plugin.bendAngle.points[1].y, static_cast<float>(90.0 * degree));
    EXPECT_EQ(plugin.bendZoneLength.points[1].y, 0.4f);
    // The model reads the file as the plug-in does: the same angles either way.
    fit::LawModel fromValues(base), fromFile(text);
    fromValues.set(law);
    std::vector<float> a, b;
    fromValues.bendingAngles(30, 20.0, 3.0f, a);
    fromFile.bendingAngles(30, 20.0, 3.0f, b);
    EXPECT_EQ(a, b);
    // Everything from the torsion table on is the base's own text.
    const std::size_t torsion = base.find("torsion_angle");
    EXPECT_EQ(text.substr(text.find("torsion_angle")), base.substr(torsion));
    EXPECT_EQ(text.substr(0, base.find("zone_center")), base.substr(0, base.find("zone_center")));
}

}  // namespace
