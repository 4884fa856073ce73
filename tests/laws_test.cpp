// The bending and torsion laws: angles by position along the axis, exact in single precision.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "plugin/Pemlo.h"
#include "tests/support/PluginWithoutFile.h"

namespace {

// Checks computeBending and computeTorsion against expected angles compared bit for bit, so a
// change in the order or precision of the arithmetic can fail a test even when the formula is
// still right. The fixture holds one plug-in; bend and twist write a law's fields directly, and
// bending and torsion then evaluate it at a position. The tests start from the fixture's standard
// laws, then move the zone, start and peak to the tip and past it, feed in NaN, and last empty the
// tables. Each test gets a fresh fixture, but loops within a test must set the fields again for
// each case.
struct Point {
    float s;
    float expected;
};

// A plug-in whose law parameters the tests set by hand; built from an empty
// stream, so it reads nothing and reports nothing.
class LawsTest : public testing::Test {
protected:
    // The standard laws, on an axis of length 10: a bending zone centred at 5 and 2 long, so from
    // 4 to 6, and a torsion that starts at 2 and peaks at 5. Tests that call neither bend nor
    // twist rely on these numbers.
    LawsTest()
    {
        plugin = pluginWithoutFile(this);
        bend(0.5f, 0.6f, 0.2f, 1.0f);
        twist(0.2f, 0.5f, 1.5f);
    }

    // Center and zoneLength are fractions of the axis length, share is the part of the total angle
    // spent inside the zone, and total is the angle over the whole axis. All four are replaced
    // together, so nothing remains from an earlier case.
    void bend(float center, float share, float zoneLength, float total)
    {
        plugin->bendZoneCenter = center;
        plugin->bendZoneShare = share;
        plugin->bendZoneLength = constantTable(zoneLength);
        plugin->bendAngle = constantTable(total);
    }

    // Start and peak are fractions of the axis length as well. Nothing here forces start below
    // peak; several cases reverse them on purpose.
    void twist(float start, float peak, float total)
    {
        plugin->torsionStart = start;
        plugin->torsionPeak = peak;
        plugin->torsionAngle = constantTable(total);
    }

    // Category 3 and age 7 are fixed; the cases vary only the position s, the element length l and
    // the axis length L.
    float bending(float s, float l = 1, float L = 10) { return plugin->computeBending(3, s, l, L, 7.0f); }
    float torsion(float s, float l = 1, float L = 10) { return plugin->computeTorsion(3, s, l, L, 7.0f); }

    using Law = float (PemloPlugin::*)(int category, float s, float l, float L, float age) const;

    // Each point's angle on an axis of length 10 with elements of length 1,
    // the same for every category: the laws do not read it.
    void expectAtEveryCategory(Law law, std::initializer_list<Point> points)
    {
        for (int category : {-7, 0, 3, 1000}) {
            for (const Point& p : points) {
                EXPECT_EQ(((*plugin).*law)(category, p.s, 1.0f, 10.0f, 7.0f), p.expected)
                    << "s = " << p.s << ", category " << category;
            }
        }
    }

    std::unique_ptr<PemloPlugin> plugin;
};

TEST_F(LawsTest, BendingIsNothingUpToTheZoneItsShareInsideAndTheRestBeyond)
{
    // zoneStart 4, zoneEnd 6: the zone's 0.6 spread over 2, the other 0.4 over 4.
    expectAtEveryCategory(&PemloPlugin::computeBending, {{0, 0},
                                                         {3, 0},
                                                         {4, 0},
                                                         {4.5f, 0.30000001192092896f},
                                                         {5, 0.30000001192092896f},
                                                         {6, 0.30000001192092896f},
                                                         {6.5f, 0.09999999403953552f},
                                                         {7, 0.09999999403953552f},
                                                         {9, 0.09999999403953552f}});
}

// Here e is the start and m the peak along the axis, and k = 2 x 1.5 x 1 / (10 - 2) = 0.375 is the
// angle at the peak. At 3.5, halfway from e to m, the angle is half of k; at 8 it is k x (10 - 8)
// / (10 - 5) = 0.15.
TEST_F(LawsTest, TorsionRisesFromItsStartToThePeakAndFallsToTheTip)
{
    // e 2, m 5, k 0.375.
    expectAtEveryCategory(&PemloPlugin::computeTorsion,
                          {{1, 0}, {2, 0}, {3.5f, 0.1875f}, {5, 0.375f}, {8, 0.15000000596046448f}, {10, 0}});
}

TEST_F(LawsTest, BendingFollowsTheZoneWhereverItLies)
{
    struct Case {
        const char* name;
        float center, share, zoneLength, total;
        float s, l, L;
        float expected;
    };
    // The zone runs from L x (center - zoneLength / 2) to L x (center + zoneLength / 2) and is not
    // clipped to the axis. Center 1.0 with length 0.4 gives 8 to 12, so s = 11 still gets 0.6 / 4
    // = 0.15, while at 13 the remaining length 10 - 12 is negative and the answer is 0. A negative
    // length swaps the ends: with -0.2 the start is 6 and the end 4, so s = 7 gets 0.4 / (10 - 4).
    const Case cases[] = {
        {"zone ending at the tip, at the tip", 0.9f, 0.6f, 0.2f, 1, 10, 1, 10, 0.30000001192092896f},
        {"zone ending at the tip, past the tip: no axis left, 0", 0.9f, 0.6f, 0.2f, 1, 11, 1, 10, 0},
        {"zone past the tip, in it past the tip", 1.0f, 0.6f, 0.4f, 1, 11, 1, 10, 0.15000000596046448f},
        {"zone past the tip, past the zone: no axis left, 0", 1.0f, 0.6f, 0.4f, 1, 13, 1, 10, 0},
        {"zone inside, past the tip: the formula", 0.5f, 0.6f, 0.2f, 1, 12, 1, 10, 0.09999999403953552f},
        {"zero-length zone, at its centre", 0.5f, 0.6f, 0.0f, 1, 5, 1, 10, 0},
        {"zero-length zone, past its centre", 0.5f, 0.6f, 0.0f, 1, 5.5f, 1, 10, 0.07999999821186066f},
        {"negative zone, between its ends", 0.5f, 0.6f, -0.2f, 1, 5, 1, 10, 0},
        {"negative zone, at its start", 0.5f, 0.6f, -0.2f, 1, 6, 1, 10, 0},
        {"negative zone, past its start", 0.5f, 0.6f, -0.2f, 1, 7, 1, 10, 0.06666666269302368f},
        {"zone below the base, at the base", 0.05f, 0.6f, 0.2f, 1, 0, 1, 10, 0.30000001192092896f},
        {"zone below the base, past it", 0.05f, 0.6f, 0.2f, 1, 2, 1, 10, 0.047058820724487305f},
        {"whole share in the zone, inside", 0.5f, 1.0f, 0.2f, 1, 5, 1, 10, 0.5f},
        {"whole share in the zone, beyond", 0.5f, 1.0f, 0.2f, 1, 7, 1, 10, 0},
        {"no share in the zone, inside", 0.5f, 0.0f, 0.2f, 1, 5, 1, 10, 0},
        {"no share in the zone, beyond", 0.5f, 0.0f, 0.2f, 1, 7, 1, 10, 0.25f},
        {"axis of length 0", 0.5f, 0.6f, 0.2f, 1, 0, 1, 0, 0},
        {"uneven values in the zone", 0.37f, 0.45f, 0.33f, 1.3f, 2.1f, 0.7f, 7.3f, 0.1699875295162201f},
        {"uneven values beyond the zone", 0.37f, 0.45f, 0.33f, 1.3f, 6.3f, 0.7f, 7.3f, 0.14744439721107483f},
    };
    for (const Case& c : cases) {
        bend(c.center, c.share, c.zoneLength, c.total);
        EXPECT_EQ(bending(c.s, c.l, c.L), c.expected) << c.name;
    }
}

TEST_F(LawsTest, TorsionFollowsItsStartAndPeakWhereverTheyLie)
{
    struct Case {
        const char* name;
        float start, peak, total;
        float s, l, L;
        float expected;
    };
    // The start is tested before the peak, so with the peak at 1 and the start at 2 the rising
    // side is never used, and s = 3 gives 0.375 x 7 / 9. Past the tip the result depends on the
    // divisor: with the peak at 5 the falling side goes on to 0.375 x (10 - 12) / 5 = -0.15, but
    // with the peak at or beyond the tip its length is zero or negative and the answer is 0.
    const Case cases[] = {
        {"peak at the start falls from it", 0.2f, 0.2f, 1.5f, 3, 1, 10, 0.328125f},
        {"peak before the start falls from the start", 0.2f, 0.1f, 1.5f, 3, 1, 10, 0.2916666567325592f},
        {"peak at the tip, rising", 0.2f, 1.0f, 1.5f, 6, 1, 10, 0.1875f},
        {"peak at the tip, at the tip", 0.2f, 1.0f, 1.5f, 10, 1, 10, 0.375f},
        {"peak at the tip, past the tip: falling over nothing, 0", 0.2f, 1.0f, 1.5f, 11, 1, 10, 0},
        {"peak beyond the tip, at the tip", 0.2f, 1.5f, 1.5f, 10, 1, 10, 0.23076923191547394f},
        {"peak beyond the tip, past the tip: still rising", 0.2f, 1.5f, 1.5f, 12, 1, 10,
         0.28846153616905212f},
        {"peak beyond the tip, past the peak: falling over nothing, 0", 0.2f, 1.5f, 1.5f, 16, 1, 10, 0},
        {"peak inside, past the tip: the falling side turns negative", 0.2f, 0.5f, 1.5f, 12, 1, 10,
         -0.15000000596046448f},
        {"peak inside, just past the tip", 0.2f, 0.5f, 1.5f, 11, 1, 10, -0.075000002980232239f},
        {"start at the tip, at the tip", 1.0f, 0.5f, 1.5f, 10, 1, 10, 0},
        {"start at the tip, past the tip: no span, 0", 1.0f, 0.5f, 1.5f, 11, 1, 10, 0},
        {"start beyond the tip, at the tip", 1.2f, 0.5f, 1.5f, 10, 1, 10, 0},
        {"start beyond the tip, past the start: negative span, 0", 1.2f, 0.5f, 1.5f, 13, 1, 10, 0},
        {"axis of length 0", 0.2f, 0.5f, 1.5f, 0, 1, 0, 0},
        {"uneven values rising", 0.13f, 0.61f, 2.2f, 4.2f, 0.7f, 7.3f, 0.4499470889568329f},
        {"uneven values falling", 0.13f, 0.61f, 2.2f, 4.9f, 0.7f, 7.3f, 0.4088202118873596f},
        // 2 x T overflows single precision; the doubling and the division are in double.
        {"total near the single-precision limit", 0.2f, 0.5f, 3e38f, 5, 1, 10, 7.499999506684149e+37f},
    };
    for (const Case& c : cases) {
        twist(c.start, c.peak, c.total);
        EXPECT_EQ(torsion(c.s, c.l, c.L), c.expected) << c.name;
    }
}

TEST_F(LawsTest, NotANumberPositionFailsEveryOrderedTest)
{
    // Neither "zoneStart >= s" nor "zoneEnd >= s" holds: the beyond-zone rate,
    // which does not read s.
    const float nan = std::nanf("");
    // The zone itself is well defined here, so the result is the ordinary 0.4 / 4. Turning the
    // law's tests around, to s > zoneStart for example, would send NaN down another path.
    EXPECT_EQ(bending(nan), 0.09999999403953552f);
    // Neither "e >= s" nor "m >= s" holds: the falling side, which reads s.
    EXPECT_TRUE(std::isnan(torsion(nan)));
}

TEST_F(LawsTest, NotANumberParameterReachesTheFormulaAndGivesNotANumber)
{
    // A NaN divisor is neither 0 nor negative: the formula's NaN stands.
    const float nan = std::nanf("");
    // The guard against an empty or negative remainder must let NaN through; a guard written as
    // "not greater than 0" would turn these results into 0 and hide the bad parameter.
    bend(nan, 0.6f, 0.2f, 1.0f);  // zone ends at NaN: beyond the zone, over L - NaN
    EXPECT_TRUE(std::isnan(bending(5))) << bending(5);
    twist(0.2f, nan, 1.5f);  // peak at NaN: the falling side, over L - NaN
    EXPECT_TRUE(std::isnan(torsion(5))) << torsion(5);
    twist(0.2f, 0.5f, nan);  // total NaN: k is NaN
    EXPECT_TRUE(std::isnan(torsion(5))) << torsion(5);
}

// The zone length is needed to place the zone, so an empty table fails at every position, even at
// the base. The two angle tables are read only once the position is past the zone's or torsion's
// start; up to and including it the law returns 0 without a lookup.
TEST_F(LawsTest, EmptyTableFailsOnlyWherePositionsReadIt)
{
    enum LawKind { bendingLaw, torsionLaw };
    struct Case {
        const char* name;
        Pemloparameter PemloPlugin::*emptied;
        LawKind law;
        float s;
        bool throws;
    };
    const Case cases[] = {
        {"zone length, before the zone", &PemloPlugin::bendZoneLength, bendingLaw, 0, true},
        {"zone length, in the zone", &PemloPlugin::bendZoneLength, bendingLaw, 5, true},
        {"zone length, beyond the zone", &PemloPlugin::bendZoneLength, bendingLaw, 8, true},
        {"bend angle, before the zone", &PemloPlugin::bendAngle, bendingLaw, 3, false},
        {"bend angle, at the zone start", &PemloPlugin::bendAngle, bendingLaw, 4, false},
        {"bend angle, in the zone", &PemloPlugin::bendAngle, bendingLaw, 5, true},
        {"bend angle, beyond the zone", &PemloPlugin::bendAngle, bendingLaw, 8, true},
        {"bend angle, past the tip", &PemloPlugin::bendAngle, bendingLaw, 12, true},
        {"torsion angle, before the start", &PemloPlugin::torsionAngle, torsionLaw, 1, false},
        {"torsion angle, at the start", &PemloPlugin::torsionAngle, torsionLaw, 2, false},
        {"torsion angle, past the start", &PemloPlugin::torsionAngle, torsionLaw, 3, true},
        {"torsion angle, past the tip", &PemloPlugin::torsionAngle, torsionLaw, 12, true},
        {"torsion angle does not reach bending", &PemloPlugin::torsionAngle, bendingLaw, 5, false},
        {"bend angle does not reach torsion", &PemloPlugin::bendAngle, torsionLaw, 5, false},
    };
    for (const Case& c : cases) {
        // Refills all the tables, since the previous case left one of them empty.
        bend(0.5f, 0.6f, 0.2f, 1.0f);
        twist(0.2f, 0.5f, 1.5f);
        ((*plugin).*c.emptied).points.clear();
        bool threw = false;
        try {
            // Evaluated only for a possible throw; the angle is dropped. An exception other than
            // std::out_of_range is not caught here and fails the test.
            c.law == bendingLaw ? bending(c.s) : torsion(c.s);
        } catch (const std::out_of_range&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws) << c.name;
    }
}

}  // namespace
