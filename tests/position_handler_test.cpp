// The element position handler against the stand-in host: which frames turn, and how.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>  // std::memcmp
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/GeomBrancTOVR.h"
#include "host/HostBranch.h"
#include "host/HostCallLog.h"
#include "host/Scheduler.h"
#include "plugin/Pemlo.h"
#include "tests/support/PluginWithoutFile.h"
#include "tests/support/SubscriberAfter.h"

using Felkan::Matrix4;
using Felkan::Vector3;

namespace {

using PositionChannel = Felkan::notifier<messageFelkanElemPosition>;

// An element whose branch's own category is 0, no leaf's: the handler must
// take the category from the current growth unit.
struct Element : HostBranch {
    Element(double category, int index, int count, double length)
        : HostBranch(category, 100.0, 0.0, index, count, length)
    {
        branch.categoryValue = 0.0;
    }
};

// A later subscriber on the position channel, keeping each frame it is shown.
struct Witness : Felkan::subscriber<messageFelkanElemPosition> {
    explicit Witness(void* owner_) : Felkan::subscriber<messageFelkanElemPosition>(owner_) {}
    void on_notify(const messageFelkanElemPosition&, Felkan::paramMsg* param) override
    {
        seen.push_back(static_cast<paramElemPosition*>(param)->matrix);
    }
    std::vector<Matrix4> seen;
};

std::string dump(const Matrix4& m)
{
    std::ostringstream out;
    out.precision(9);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out << m(r, c) << (c < 3 ? " " : "; ");
    }
    return out.str();
}

testing::AssertionResult sameBits(const Matrix4& actual, const Matrix4& expected)
{
    if (std::memcmp(actual.data(), expected.data(), 16 * sizeof(float)) == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "\n  actual   " << dump(actual) << "\n  expected " << dump(expected);
}

// A frame in no special position: turned about a slanted axis, away from the origin.
Matrix4 arrivingFrame()
{
    return Matrix4::translation(Vector3(1.1f, -2.3f, 3.7f)) *
           Matrix4::axisRotation(Vector3(0.3f, 1.0f, 0.2f), 0.7f);
}

// Laws of the worked case: on an axis of length 10, the zone runs from 4 to 6
// and torsion from 2 over a peak at 5 to the tip. An element of length 1 at
// index 5 bends by 0.3 and twists by 0.375.
class PositionHandlerTest : public testing::Test {
protected:
    PositionHandlerTest()
    {
        plugin = pluginWithoutFile(this);
        setWorkedCaseLaws(*plugin);
        Scheduler::instance()->setTopClock(107.0);
    }

    void send(paramElemPosition& record)
    {
        PositionChannel::instance()->notify(messageFelkanElemPosition(), &record, this);
    }

    std::unique_ptr<PemloPlugin> plugin;
};

TEST_F(PositionHandlerTest, LeafFrameTurnsAsTheComposedTransformsAboutItsOwnOrigin)
{
    Element e(3.0, 5, 10, 1.0);
    const Matrix4 M = arrivingFrame();
    paramElemPosition record{{}, &e.elem, M};
    send(record);

    // translation(T) x Rt x Rb x translation(-T) x M, each step multiplied on the left.
    const Vector3 T = M.getTranslation();
    Matrix4 expected = Matrix4::translation(-T) * M;
    Matrix4 reference = Matrix4::identity();
    GeomBrancTOVR().determine_plagio(reference, expected.getMainVector(), Vector3(0.0f, 0.0f, -1.0f));
    expected = Matrix4::axisRotation(reference.getNormalVector(), 0.30000001192092896f) * expected;
    expected = Matrix4::axisRotation(expected.getMainVector(), 0.375f) * expected;
    expected = Matrix4::translation(T) * expected;

    EXPECT_TRUE(sameBits(record.matrix, expected));
    EXPECT_FALSE(record.matrix.getMainVector() == M.getMainVector());
    const Vector3 moved = record.matrix.getTranslation() - T;
    EXPECT_LT(moved.norm(), 1e-6f) << "the element keeps its place";
    EXPECT_EQ(record.elem, &e.elem);
}

TEST_F(PositionHandlerTest, BothLawsAreEvaluatedBeforeTheFrameIsTouched)
{
    Element e(3.0, 5, 10, 1.0);
    paramElemPosition record{{}, &e.elem, arrivingFrame()};
    ScopedHostCallLog recording;
    send(record);
    const std::vector<std::string> expected = {
        "Hierarc::getBranc",
        "BrancTOVR::getCurrentGu",
        "BrancTOVR::getCurrentEntnIndexWithinBranch",
        "BrancTOVR::getTestNumberWithinBranch",
        "Scheduler::instance",
        "Scheduler::getTopClock",
        "BrancTOVR::getBud",
        "GeomBrancTOVR::determine_plagio",
    };
    EXPECT_EQ(recording.log.calls, expected);
}

TEST_F(PositionHandlerTest, OnlyLeafCategoriesTurnAndOthersAskNoMoreThanTheirCategory)
{
    struct Case {
        const char* name;
        double categoryValue;
        bool turns;
    };
    const Case cases[] = {
        {"1.9 is category 1", 1.9, true},          {"0.99 is category 0", 0.99, false},
        {"-0.5 is category 0", -0.5, false},       {"999.9 is category 999", 999.9, true},
        {"1000 is past the range", 1000.0, false},
    };
    for (const Case& c : cases) {
        Element e(c.categoryValue, 5, 10, 1.0);
        const Matrix4 M = arrivingFrame();
        paramElemPosition record{{}, &e.elem, M};
        ScopedHostCallLog recording;
        send(record);
        if (c.turns) {
            EXPECT_FALSE(record.matrix == M) << c.name;
        } else {
            EXPECT_TRUE(sameBits(record.matrix, M)) << c.name;
            const std::vector<std::string> categoryOnly = {"Hierarc::getBranc", "BrancTOVR::getCurrentGu"};
            EXPECT_EQ(recording.log.calls, categoryOnly) << c.name;
        }
    }
}

TEST_F(PositionHandlerTest, ZeroAnglesStillRunEveryStepAndKeepTheFrame)
{
    // s = 1 lies before the bending zone and before the torsion start.
    Element e(3.0, 1, 10, 1.0);
    const Matrix4 M = arrivingFrame();
    paramElemPosition record{{}, &e.elem, M};
    ScopedHostCallLog recording;
    send(record);
    EXPECT_EQ(recording.log.count("GeomBrancTOVR::determine_plagio"), 1);
    // Rotations by 0 are identities, so with the stand-in's arithmetic the way
    // through the origin and back is exact.
    EXPECT_TRUE(record.matrix == M) << dump(record.matrix) << "\n" << dump(M);
}

TEST_F(PositionHandlerTest, FailingLawLeavesTheFrameAsItCameAndLaterSubscribersStillSeeIt)
{
    // The channel calls in ascending address order: keep a witness placed after the handler.
    std::vector<std::unique_ptr<Witness>> witnesses;
    Witness* const later = subscriberAfter(plugin->positionPlugin, this, witnesses);
    ASSERT_NE(later, nullptr) << "no witness could be placed after the handler";

    struct Case {
        const char* name;
        Pemloparameter PemloPlugin::*emptied;
    };
    // Bending fails first for the zone length and for the angle; torsion fails
    // after bending has succeeded.
    const Case cases[] = {
        {"empty zone length table", &PemloPlugin::bendZoneLength},
        {"empty bend angle table", &PemloPlugin::bendAngle},
        {"empty torsion angle table", &PemloPlugin::torsionAngle},
    };
    for (const Case& c : cases) {
        const Pemloparameter kept = (*plugin).*c.emptied;
        ((*plugin).*c.emptied).points.clear();
        later->seen.clear();
        Element e(3.0, 5, 10, 1.0);
        const Matrix4 M = arrivingFrame();
        paramElemPosition record{{}, &e.elem, M};
        send(record);
        EXPECT_TRUE(sameBits(record.matrix, M)) << c.name;
        ASSERT_EQ(later->seen.size(), 1u) << c.name;
        EXPECT_TRUE(sameBits(later->seen[0], M)) << c.name;
        (*plugin).*c.emptied = kept;
    }
}

TEST_F(PositionHandlerTest, MissingHostObjectLeavesTheFrameAsItCame)
{
    struct Case {
        const char* name;
        std::function<void(Element&, paramElemPosition&)> remove;
    };
    const Case cases[] = {
        {"no element", [](Element&, paramElemPosition& r) { r.elem = nullptr; }},
        {"no branch geometry", [](Element& e, paramElemPosition&) { e.elem.geomBranc = nullptr; }},
        {"no hierarchy node", [](Element& e, paramElemPosition&) { e.geomBranc.hierarc = nullptr; }},
        {"no branch", [](Element& e, paramElemPosition&) { e.hierarc.setBranc(nullptr); }},
        {"no growth unit", [](Element& e, paramElemPosition&) { e.branch.setCurrent(nullptr, &e.entn, 5); }},
        {"no bud", [](Element& e, paramElemPosition&) { e.branch.setBud(nullptr); }},
    };
    for (const Case& c : cases) {
        Element e(3.0, 5, 10, 1.0);
        const Matrix4 M = arrivingFrame();
        paramElemPosition record{{}, &e.elem, M};
        c.remove(e, record);
        EXPECT_NO_THROW(plugin->positionPlugin->on_notify(messageFelkanElemPosition(), &record)) << c.name;
        EXPECT_TRUE(sameBits(record.matrix, M)) << c.name;
    }
}

// What a modeller relies on: a whole axis placed the host's way, each element
// starting at the tip of the one before with its orientation. Internodes are
// numbered 0 to count - 1, so an element's s is its base and the last one's is
// L - l.
class WholeAxisTest : public PositionHandlerTest {
protected:
    // Bending zone 4 to 6 with 1 rad in all, torsion from 2 over a peak at 6
    // to the tip with 1.5 rad in all: every cut below puts the zone's ends and
    // the peak on element tips, where the laws sample their rates.
    WholeAxisTest() { plugin->torsionPeak = 0.6f; }

    // The last element's frame, the axis starting horizontal along x.
    Matrix4 growAxis(int count)
    {
        const double length = 10.0 / count;
        Element e(3.0, 0, count, length);
        Matrix4 frame = Matrix4::frame(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0.5f, 0.25f, 2.0f));
        for (int index = 0; index < count; ++index) {
            e.branch.setCurrent(&e.gu, &e.entn, index);
            paramElemPosition record{{}, &e.elem, frame};
            send(record);
            if (index == count - 1) return record.matrix;
            const Vector3 toTip = record.matrix.getMainVector() * static_cast<float>(length);
            frame = Matrix4::translation(toTip) * record.matrix;
        }
        return frame;
    }
};

// Each element takes the rate at its base. The torsion rate is 0 at both ends
// of its triangle, so the elements add up to the whole torsion; the bending
// rate beyond the zone, 0.4 rad over 4, runs up to the tip, so the bend falls
// short by the last stretch of one element length l: 1 - 0.1 l.
TEST_F(WholeAxisTest, ElementAnglesAddUpToTheTablesLessTheBendOfTheTipsLastElement)
{
    for (int count : {5, 10, 40}) {
        const float l = 10.0f / static_cast<float>(count);
        const Matrix4 last = growAxis(count);
        const Vector3 main = last.getMainVector();
        // Bending turns the main direction within the vertical plane of x.
        const float bent = std::atan2(-main.z, main.x);
        // Torsion turns the normal about the main direction, away from where
        // bending alone would leave it: (0, 1, 0), third (sin B, 0, cos B).
        const Vector3 normal = last.getNormalVector();
        const Vector3 untwistedThird(std::sin(bent), 0.0f, std::cos(bent));
        const float twisted = std::atan2(normal.dot(untwistedThird), normal.y);
        // Each element's frame goes through four single-precision products;
        // their rounding, a few 1e-7 each, adds up over the elements.
        EXPECT_NEAR(bent, 1.0f - 0.1f * l, 2e-5f) << count << " elements";
        EXPECT_NEAR(twisted, 1.5f, 2e-5f) << count << " elements";
        EXPECT_NEAR(main.y, 0.0f, 1e-6f) << count << " elements";
        EXPECT_LT(main.z, 0.0f) << count << " elements bend toward (0, 0, -1)";
    }
}

}  // namespace
