// The demo host's geometry with the real plug-in and the example file: what a modeller relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "plant/PlantDescription.h"
#include "plugin/Pemlo.h"
#include "tools/grow/GrownRun.h"
#include "tools/grow/PlantPlan.h"
#include "tools/grow/PluginLoader.h"
#include "tools/grow/Snapshot.h"
#include "tools/grow/Summary.h"

namespace {

// Radians in one degree: multiply by it to get radians, divide by it to get degrees.
constexpr double degree = 3.14159265358979323846 / 180.0;

// The address is what identifies the owner; the value is not read in these tests.
int hostOwner = 0;
int strangerOwner = 0;  // no handler registers under it: nobody answers

// The plug-in is loaded and started once for the whole suite and the plan is built once, as both
// are the same for all tests. The tests only read them, and each grows its own snapshot through
// grownAt, so their order does not matter.
class GrowGeometry : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loaded = new grow::LoadedPlugin(PEMLO_PLUGIN_PATH);
        // Starting under &hostOwner is what makes passes sent with that owner get answers.
        // `plugin` lets the tests read the tables and ratios the plug-in itself uses.
        plugin = loaded->start(PEMLO_EXAMPLES_DIR "/pemlo.param", &hostOwner);
        plan = new std::vector<grow::AxisPlan>(grow::planPlant(plant::PlantDescription()));
    }
    static void TearDownTestSuite()
    {
        // `plugin` came from `loaded`, so it is not deleted here and must not be used once
        // `loaded` is gone.
        delete plan;
        delete loaded;
    }

    // The pass over one plant at `time`, recorded.
    static grow::Snapshot grownAt(double time, void* owner = &hostOwner)
    {
        // The recorder writes into this vector, so the vector is declared first and outlives it.
        // One time asked for gives one snapshot, the front one.
        std::vector<grow::Snapshot> snapshots;
        grow::SnapshotRecorder recorder(snapshots);
        grow::growRun(grow::Stand{*plan, grow::gridSites(1, 40.0)}, {time}, owner, recorder);
        return std::move(snapshots.front());
    }

    static grow::LoadedPlugin* loaded;
    static PemloPlugin* plugin;
    static std::vector<grow::AxisPlan>* plan;
};

grow::LoadedPlugin* GrowGeometry::loaded = nullptr;
PemloPlugin* GrowGeometry::plugin = nullptr;
std::vector<grow::AxisPlan>* GrowGeometry::plan = nullptr;

// Young, growing, shrinking and old leaves.
const double times[] = {10.0, 20.0, 35.0, 50.0, 70.0, 120.0};

TEST_F(GrowGeometry, TheExampleTablesAreTheOnesTheSummaryReads)
{
    // The example file's tables, in degrees, as the tool reads them.
    struct Case {
        double age, bend, twist;
    } cases[] = {{0, 0, 0}, {10, 22.5, 30}, {20, 45, 60}, {40, 67.5, 120}, {60, 90, 180}, {80, 90, 180}};
    // Values between knots are linear and the last one holds beyond its knot: with 45 at age 20
    // and 90 at age 60, age 40 gives 67.5 and age 80 still 90. getValue answers in radians, hence
    // the division.
    for (const Case& c : cases) {
        EXPECT_NEAR(plugin->bendAngle.getValue(static_cast<float>(c.age)) / degree, c.bend, 1e-4)
            << "age " << c.age;
        EXPECT_NEAR(plugin->torsionAngle.getValue(static_cast<float>(c.age)) / degree, c.twist, 1e-4)
            << "age " << c.age;
    }
}

TEST_F(GrowGeometry, EachElementStartsWhereTheOneBeforeEnds)
{
    for (double t : times) {
        const grow::Snapshot s = grownAt(t);
        for (const grow::AxisRecord& a : s.axes) {
            for (int i = 1; i < a.elements; ++i) {
                // An axis's elements lie one after another in the snapshot from `firstElement` on,
                // base first, so i - 1 is the neighbour towards the base. The loop starts at 1
                // because the first element has none.
                const grow::ElementRecord& before = s.elements[a.firstElement + i - 1];
                const grow::ElementRecord& e = s.elements[a.firstElement + i];
                EXPECT_TRUE(e.position == before.tip)
                    << "time " << t << ", " << grow::describeAxis(*plan, a.axis) << ", element " << i;
            }
        }
    }
}

TEST_F(GrowGeometry, LeafTotalBendAndTwistFollowTheTablesAtTheLeafAge)
{
    // The whole bend and twist from the leaf's base frame to its tip's frame.
    // The plug-in spreads the table's angle over the leaf at rates that change
    // at the ends of the bending zone and at the torsion start and peak; cut
    // into elements, a leaf gets its total to within one element's angle at
    // each of two such ends.
    int leaves = 0;
    for (double t : times) {
        const grow::Snapshot s = grownAt(t);
        for (const grow::AxisRecord& a : s.axes) {
            if (a.kind != grow::AxisKind::leaf) continue;
            // The largest turn of a single element sets the tolerance against the table. If no
            // element bends by more than 0.1, the leaf's total may miss the table's angle by 0.2.
            double largestBend = 0.0;
            double largestTwist = 0.0;
            for (int i = 0; i < a.elements; ++i) {
                largestBend = std::max(largestBend, std::fabs(s.elements[a.firstElement + i].bending));
                largestTwist = std::max(largestTwist, std::fabs(s.elements[a.firstElement + i].torsion));
            }
            // leafTurn works from the recorded leaf. Its totals are checked twice: tightly against
            // the sum over the elements, then more loosely against the plug-in's tables at the
            // leaf's age.
            const grow::LeafTurn turn = grow::leafTurn(s, a);
            const std::string where = "time " + std::to_string(t) + ", " + grow::describeAxis(*plan, a.axis);
            // The tip's frame holds every element's turn: each starts from the one before.
            double elementBend = 0.0;
            for (int i = 0; i < a.elements; ++i) elementBend += s.elements[a.firstElement + i].bending;
            EXPECT_NEAR(turn.bending, elementBend, 1e-4) << where;
            EXPECT_NEAR(turn.torsion, turn.elementTorsion, 1e-4) << where;
            EXPECT_NEAR(turn.bending, plugin->bendAngle.getValue(static_cast<float>(a.age)),
                        2.0 * largestBend + 1e-5)
                << where;
            EXPECT_NEAR(turn.torsion, plugin->torsionAngle.getValue(static_cast<float>(a.age)),
                        2.0 * largestTwist + 1e-5)
                << where;
            ++leaves;
        }
    }
    // Guards against a pass with few or no leaves looked at; the count runs over all six times.
    EXPECT_GT(leaves, 50);
}

TEST_F(GrowGeometry, StemStaysStraightAndTillersTurnUpright)
{
    const double upturn = plant::PlantDescription().tillerUpturn * degree;
    int turned = 0;
    for (double t : times) {
        const grow::Snapshot s = grownAt(t);
        for (const grow::AxisRecord& a : s.axes) {
            if (a.kind == grow::AxisKind::leaf) continue;
            // The main stem's later elements are compared with this one, so a slow drift along the
            // stem shows as well as a sudden turn.
            const grow::ElementRecord& first = s.elements[a.firstElement];
            for (int i = 0; i < a.elements; ++i) {
                const grow::ElementRecord& e = s.elements[a.firstElement + i];
                const std::string where = "time " + std::to_string(t) + ", " +
                                          grow::describeAxis(*plan, a.axis) + ", element " +
                                          std::to_string(i);
                // Stems and tillers keep the host's length at all these times, 120 included: the
                // shrink is for leaves.
                EXPECT_EQ(e.length, e.hostLength) << where;
                if (a.kind == grow::AxisKind::mainStem) {
                    EXPECT_TRUE(e.main == first.main) << where;
                    EXPECT_TRUE(e.normal == first.normal) << where;
                    continue;
                }
                // The first element has none before it to compare with; its lean is the insertion
                // angle, which has a test of its own below.
                if (i == 0) continue;
                // Each element leans less than the one before, by the upturn or as far as the vertical.
                const double before = std::acos(double(s.elements[a.firstElement + i - 1].main.z));
                // `main` is a unit vector along the element and z points up, so the arc cosine of
                // its z is the lean from the vertical. With an upturn of 10 degrees a lean of 25
                // would be followed by 15, 5 and then 0, not by a lean to the other side.
                const double lean = std::acos(double(e.main.z));
                EXPECT_NEAR(lean, std::max(0.0, before - upturn), 1e-5) << where;
                ++turned;
            }
        }
    }
    EXPECT_GT(turned, 20);
}

TEST_F(GrowGeometry, TheDefaultRunKeepsEveryOrganAboveTheGround)
{
    // The ribbons' edges too, not only the midribs.
    for (double t : {10.0, 20.0, 35.0, 50.0, 70.0, 90.0}) {
        // These times end at 90, where the shared list goes on to 120.
        const grow::Snapshot s = grownAt(t);
        for (const grow::AxisRecord& a : s.axes) {
            for (int i = 0; i < a.elements; ++i) {
                const grow::ElementRecord& e = s.elements[a.firstElement + i];
                // The vertical reach of half the width turned any way around the element's axis.
                // For an upright element `normal` and `third` are level and it is 0; for a level
                // element the hypotenuse is 1 and the whole half width counts.
                const double halfWidth = 0.5 * e.diameter * std::hypot(double(e.normal.z), double(e.third.z));
                EXPECT_GE(double(e.position.z) - halfWidth, 0.0)
                    << "time " << t << ", " << grow::describeAxis(*plan, a.axis) << ", element " << i;
                EXPECT_GE(double(e.tip.z), 0.0) << "time " << t << ", " << grow::describeAxis(*plan, a.axis);
            }
        }
    }
}

TEST_F(GrowGeometry, LeafSizesFollowThePlantFilesRanks)
{
    const plant::PlantDescription plant;
    // The pass is sent under the owner nobody answers, so the lengths and widths are the plan's
    // own even for leaves old enough to shrink.
    const grow::Snapshot s = grownAt(90.0, &strangerOwner);  // nothing shrinks
    std::vector<double> mainStemLeaves;
    for (const grow::AxisRecord& a : s.axes) {
        if (a.kind != grow::AxisKind::leaf) continue;
        // `axis` and `parent` are both indices into the plan. Phytomers count from 0 and ranks
        // from 1: phytomer 3 on the main stem is rank 4, and phytomer 1 on a tiller from phytomer
        // 2 is rank 2 + 3 = 5.
        const grow::AxisPlan& p = (*plan)[a.axis];
        double length = 0.0;
        double widest = 0.0;
        for (int i = 0; i < a.elements; ++i) {
            length += s.elements[a.firstElement + i].length;
            widest = std::max(widest, s.elements[a.firstElement + i].diameter);
        }
        // A tiller grown from main-stem phytomer p takes for its leaf k the main stem's rank p + k.
        const int rank =
            p.phytomer + 1 +
            ((*plan)[p.parent].kind == grow::AxisKind::tiller ? (*plan)[p.parent].phytomer + 1 : 0);
        const std::string where = grow::describeAxis(*plan, a.axis);
        ASSERT_EQ(a.elements, plant.leafElements) << where;
        EXPECT_NEAR(length, plant.leafLength.at(rank), 1e-9 * length) << where;
        // The widest element may stay up to a tenth below the rank's width but not exceed it, as
        // the width varies along the leaf and is taken element by element.
        EXPECT_LE(widest, plant.leafWidth.at(rank)) << where;
        EXPECT_GT(widest, 0.9 * plant.leafWidth.at(rank)) << where;
        EXPECT_NEAR(p.insertionAngle, plant.leafInsertionAngle.at(rank) * degree, 1e-12) << where;
        // Tiller leaves are left out, since they repeat ranks and would break the single rise and
        // fall checked below.
        if ((*plan)[p.parent].kind == grow::AxisKind::mainStem) mainStemLeaves.push_back(length);
    }
    // Rising up the stem to a peak below the top, the last ones shorter.
    ASSERT_EQ(mainStemLeaves.size(), std::size_t(plant.mainStemPhytomers));
    // An index from 0, so over 2 means that the longest leaf is rank 4 or higher, and the next
    // check keeps it below the top one.
    const auto peak = std::max_element(mainStemLeaves.begin(), mainStemLeaves.end()) - mainStemLeaves.begin();
    EXPECT_GT(peak, 2);
    EXPECT_LT(peak, plant.mainStemPhytomers - 1);
    for (long k = 1; k <= peak; ++k) EXPECT_GT(mainStemLeaves[k], mainStemLeaves[k - 1]) << "rank " << k + 1;
    for (std::size_t k = peak + 1; k < mainStemLeaves.size(); ++k)
        EXPECT_LT(mainStemLeaves[k], mainStemLeaves[k - 1]);
}

TEST_F(GrowGeometry, LeafPastTheShrinkAgeIsShorterAndNarrowerByTheRatios)
{
    // The numbers 0.9f and 0.6f are written out below, so the test stops here if the example
    // file's ratios change.
    ASSERT_EQ(plugin->lengthShrinkRatio, 0.9f);
    ASSERT_EQ(plugin->diamShrinkRatio, 0.6f);
    // The age at which the shrink is complete: a start of 30 and a duration of 15 would give 45.
    const double shrunkAfter = double(plugin->shrinkStart) + plugin->shrinkDuration;
    const grow::Snapshot s = grownAt(120.0);
    int shrunk = 0;
    for (const grow::AxisRecord& a : s.axes) {
        if (a.kind != grow::AxisKind::leaf) continue;
        double length = 0.0;
        double hostLength = 0.0;
        bool allOld = true;
        for (int i = 0; i < a.elements; ++i) {
            const grow::ElementRecord& e = s.elements[a.firstElement + i];
            // The shrink goes by the age of each element, not of the leaf, so a leaf counts only
            // when its youngest element is past the end too. A leaf still part way has sizes
            // between the host's and the ratio's.
            allOld = allOld && e.internodeAge > shrunkAfter;
            length += e.length;
            hostLength += e.hostLength;
        }
        if (!allOld) continue;
        for (int i = 0; i < a.elements; ++i) {
            const grow::ElementRecord& e = s.elements[a.firstElement + i];
            // The product is taken in float and then widened, so that it can match the recorded
            // length exactly; a product in double would differ in the last digits.
            EXPECT_EQ(e.length, double(0.9f * float(e.hostLength)))
                << grow::describeAxis(*plan, a.axis) << " " << i;
            EXPECT_EQ(e.diameter, double(0.6f * float(e.hostDiameter)))
                << grow::describeAxis(*plan, a.axis) << " " << i;
        }
        // The sum over the leaf is compared in double, where each element's float rounding adds
        // up, hence the relative tolerance.
        EXPECT_NEAR(length, 0.9 * hostLength, 1e-5 * hostLength) << grow::describeAxis(*plan, a.axis);
        ++shrunk;
    }
    EXPECT_GT(shrunk, 10);

    // A leaf still younger than the shrink start keeps the host's sizes.
    const grow::Snapshot young = grownAt(20.0);
    // Covers stems and tillers as well as leaves, and asks for exact equality: before the shrink
    // starts the sizes pass through untouched.
    for (const grow::ElementRecord& e : young.elements) {
        EXPECT_EQ(e.length, e.hostLength);
        EXPECT_EQ(e.diameter, e.hostDiameter);
    }
}

TEST_F(GrowGeometry, TillerLeansByTheAnsweredInsertionAngle)
{
    const grow::Snapshot s = grownAt(50.0);
    int tillers = 0;
    for (const grow::AxisRecord& a : s.axes) {
        if (a.kind != grow::AxisKind::tiller) continue;
        // Checked first because the answer slot holds the host's own angle when nobody answers,
        // and the comparison below would then say nothing about the plug-in.
        ASSERT_TRUE(a.answered[grow::insertionAngleQuery]);
        EXPECT_FLOAT_EQ(a.answers[grow::insertionAngleQuery],
                        float(plugin->tillerAngle.getValue(static_cast<float>(a.age))));
        // The first element alone carries the answered angle, as the later ones turn upright from
        // it.
        const Felkan::Vector3& main = s.elements[a.firstElement].main;
        EXPECT_NEAR(std::acos(double(main.z)), a.answers[grow::insertionAngleQuery], 1e-5);
        ++tillers;
    }
    // An exact count, so a change to the default plant's tillers or to when they appear shows
    // here.
    EXPECT_EQ(tillers, 3);
}

TEST_F(GrowGeometry, UnansweredQueriesAndPositionsKeepTheHostValues)
{
    // Sent under an owner the plug-in did not register with, nothing is answered.
    const grow::Snapshot s = grownAt(50.0, &strangerOwner);
    // With no answer the slot still holds the insertion angle from the plan, narrowed to float, so
    // the caller can use it either way.
    for (const grow::AxisRecord& a : s.axes) {
        for (bool answered : a.answered) EXPECT_FALSE(answered);
        EXPECT_EQ(a.answers[grow::insertionAngleQuery], float((*plan)[a.axis].insertionAngle));
    }
    // Bend and twist come from the plug-in alone, so without it they are exactly 0 on every
    // element and the lengths are the host's.
    for (const grow::ElementRecord& e : s.elements) {
        EXPECT_EQ(e.bending, 0.0);
        EXPECT_EQ(e.torsion, 0.0);
        EXPECT_EQ(e.length, e.hostLength);
    }
}

}  // namespace
