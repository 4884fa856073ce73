// The element shrink handlers: lengths and diameters of ageing leaf internodes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/HostBranch.h"
#include "host/HostCallLog.h"
#include "host/Scheduler.h"
#include "plugin/Pemlo.h"
#include "tests/support/PluginWithoutFile.h"

namespace {

// The host passes the kind as a 32-bit value.
static_assert(sizeof(geomType) == 4 && GEOM_LENGTH == 0 && GEOM_DIAMETER == 1, "geomType");

// An element of the third internode, which appeared at date 2, on a branch
// whose own category is 0, no leaf's: the handlers must take the category
// from the current growth unit.
struct Element : HostBranch {
    // The category goes to the base, whose growth unit must carry it for the handlers to find. The
    // tests pass 3.0 for a leaf.
    explicit Element(double category) : HostBranch(category, 0.0, 2.0, 3, 3, 1.0)
    {
        // Overwritten after the base is built, so a handler that read the branch's own category
        // would see 0 and leave a 3.0 element unshrunk, failing the ramp cases.
        branch.categoryValue = 0.0;
    }
};

class ShrinkTest : public testing::Test {
protected:
    // The fixture's address is the owner the handlers are registered under, and send() passes the
    // same address to notify(). The two must stay equal.
    ShrinkTest() : plugin(pluginWithoutFile(this)) {}

    // The diameter ratio comes before the length ratio, here and in the case table. All four are
    // floats, so a swapped pair would still compile.
    void shrinking(float start, float duration, float diamRatio, float lengthRatio)
    {
        plugin->shrinkStart = start;
        plugin->shrinkDuration = duration;
        plugin->diamShrinkRatio = diamRatio;
        plugin->lengthShrinkRatio = lengthRatio;
    }

    // The host's clock when the internode has the given age.
    static void internodeAge(double age) { Scheduler::instance()->setTopClock(2.0 + age); }

    // Goes through the real channel, so a test using it also depends on the plug-in having
    // subscribed. The handler's result comes back in `record`, which is changed in place.
    void send(geomType kind, paramElemSize& record)
    {
        if (kind == GEOM_LENGTH) {
            Felkan::notifier<messageFelkanElemLength>::instance()->notify({}, &record, this);
        } else {
            Felkan::notifier<messageFelkanElemDiameter>::instance()->notify({}, &record, this);
        }
    }

    std::unique_ptr<PemloPlugin> plugin;
};

TEST_F(ShrinkTest, SizeFollowsTheRampFromShrinkStartThenKeepsTheRatio)
{
    // A float holds whole numbers of this size exactly, so ages 999998, 999999 and 1000000 fall
    // clearly below, at and above the start.
    constexpr float defaultStart = 999999.0f;
    struct Case {
        const char* name;
        float start, duration, diamRatio, lengthRatio;
        geomType kind;
        double age;
        double value;
        double expected;
    };
    // Halfway, for example: at age 20 with start 10 and duration 20, half the ramp is done, the
    // factor is 1 - 0.5 * 0.5 = 0.75, and 4 becomes 3. With duration -5 the ramp's end is 5,
    // already behind age 10, so the full ratio applies at once. With duration 0 at the start a
    // plain ramp would divide 0 by 0, yet the full ratio is expected.
    const Case cases[] = {
        {"younger than the start", 10, 20, 1, 0.5f, GEOM_LENGTH, 9, 4.1, 4.1},
        {"at the start, factor 1", 10, 20, 1, 0.5f, GEOM_LENGTH, 10, 4, 4},
        {"halfway", 10, 20, 1, 0.5f, GEOM_LENGTH, 20, 4, 3},
        {"at the ramp's end, still the ramp", 10, 20, 1, 0.5f, GEOM_LENGTH, 30, 4, 2},
        {"past the ramp, the full ratio", 10, 20, 1, 0.5f, GEOM_LENGTH, 31, 4, 2},
        {"factor 1 still rounds to single", 10, 20, 1, 0.5f, GEOM_LENGTH, 10, 4.1, 4.099999904632568},
        {"defaults, younger", defaultStart, 0, 1, 1, GEOM_LENGTH, 999998, 4.1, 4.1},
        {"defaults, at the start", defaultStart, 0, 1, 1, GEOM_DIAMETER, 999999, 4.1, 4.099999904632568},
        {"defaults, older", defaultStart, 0, 1, 1, GEOM_LENGTH, 1000000, 4.1, 4.099999904632568},
        {"diameter ratio, past the ramp", 10, 20, 0.6f, 0.9f, GEOM_DIAMETER, 40, 4, 2.4000000953674316},
        {"length ratio, past the ramp", 10, 20, 0.6f, 0.9f, GEOM_LENGTH, 40, 4, 3.5999999046325684},
        {"diameter ratio, on the ramp", 10, 20, 0.6f, 0.9f, GEOM_DIAMETER, 20, 4, 3.200000047683716},
        {"length ratio, on the ramp", 10, 20, 0.6f, 0.9f, GEOM_LENGTH, 20, 4, 3.799999952316284},
        {"negative duration, younger", 10, -5, 1, 0.5f, GEOM_LENGTH, 9.5, 4, 4},
        {"negative duration, at the start", 10, -5, 1, 0.5f, GEOM_LENGTH, 10, 4, 2},
        {"negative duration, older", 10, -5, 1, 0.5f, GEOM_LENGTH, 12, 4, 2},
        {"ratio above 1 grows, on the ramp", 10, 20, 1, 1.5f, GEOM_LENGTH, 20, 4, 5},
        {"ratio above 1 grows, past the ramp", 10, 20, 1, 1.5f, GEOM_LENGTH, 40, 4, 6},
        {"zero duration, younger", 10, 0, 1, 0.5f, GEOM_LENGTH, 9, 4.1, 4.1},
        {"zero duration, at the start: full ratio", 10, 0, 1, 0.5f, GEOM_LENGTH, 10, 4.1, 2.049999952316284},
        {"negative zero duration, at the start: full ratio", 10, -0.0f, 1, 0.5f, GEOM_LENGTH, 10, 4.1,
         2.049999952316284},
        // start + duration rounds back to start: the ramp, over a negative duration.
        {"negative duration lost in the sum, at the start: factor 1", 1000000, -0.01f, 1, 0.5f, GEOM_LENGTH,
         1000000, 4, 4},
        // Differs both from the closed form and from a single-precision ramp.
        {"ramp in double, written order", 2.6f, 4.2f, 1, 0.82f, GEOM_LENGTH, 4.6, 4.2, 3.8399999141693115},
    };
    for (const Case& c : cases) {
        // One plug-in object serves the whole table, so each pass must set all four parameters and
        // the clock again, or it would inherit the previous case's.
        shrinking(c.start, c.duration, c.diamRatio, c.lengthRatio);
        internodeAge(c.age);
        Element e(3.0);
        paramElemSize record{{}, &e.elem, c.value};
        send(c.kind, record);
        // Compared exactly, because the rounding is part of the rule: a young element keeps the
        // double 4.1, while one that reaches the ramp gets 4.099999904632568 even at factor 1.
        EXPECT_EQ(record.value, c.expected) << c.name;
        EXPECT_EQ(record.elem, &e.elem) << c.name;
    }
}

// Guards the direction of the comparisons: turning "not past the end" into its opposite test would
// send a NaN down another path and give a plain number.
TEST_F(ShrinkTest, NotANumberReachesTheRampAndIsWritten)
{
    const float nan = std::nanf("");
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float start, duration;
        double age;
    };
    // Each ordered comparison fails on the NaN, so the ramp runs and gives NaN.
    const Case cases[] = {
        {"duration NaN", 10, nan, 40},
        {"duration infinite: infinity over infinity", 10, infinity, 40},
        {"start NaN", nan, 20, 40},
        {"age NaN", 10, 20, std::nan("")},
    };
    // The infinite duration also fixes the form of the ramp. Dividing age minus start by it would
    // give 30 / infinity = 0 and leave 4, so the numerator has to contain the duration as well.
    for (const Case& c : cases) {
        shrinking(c.start, c.duration, 1, 0.5f);
        internodeAge(c.age);
        Element e(3.0);
        paramElemSize record{{}, &e.elem, 4.0};
        send(GEOM_LENGTH, record);
        // A NaN is unequal even to itself, so EXPECT_EQ could not check this.
        EXPECT_TRUE(std::isnan(record.value)) << c.name << ": " << record.value;
    }
}

TEST_F(ShrinkTest, LeafAsksForTheClockThenTheInternode)
{
    shrinking(10, 20, 1, 0.5f);
    internodeAge(20);
    Element e(3.0);
    paramElemSize record{{}, &e.elem, 4.0};
    // Begun only after the clock and the element are set up, so that the log holds the handler's
    // own calls and none of the test's.
    ScopedHostCallLog recording;
    send(GEOM_LENGTH, record);
    // The whole sequence is compared, so an added, repeated or reordered host call fails. The
    // growth unit comes before the clock because its category decides whether the clock is needed.
    const std::vector<std::string> expected = {"Hierarc::getBranc", "BrancTOVR::getCurrentGu",
                                               "Scheduler::instance", "Scheduler::getTopClock",
                                               "BrancTOVR::getCurrentEntn"};
    EXPECT_EQ(recording.log.calls, expected);
    // Half of the ramp towards 0.5 gives 4 * 0.75, which shows that the calls listed belong to a
    // complete computation.
    EXPECT_EQ(record.value, 3.0);
}

TEST_F(ShrinkTest, NonLeafAxisIsUntouchedAndTheClockNotAsked)
{
    // Both ratios are 0.5 and age 40 lies past the ramp's end at 30, so a leaf would come out near
    // 2.05. An unchanged 4.1 can only mean that the category stopped the handler.
    shrinking(10, 20, 0.5f, 0.5f);
    internodeAge(40);
    // A fraction just under 1, a negative value and a large one, so that a check on one bound
    // alone would not pass.
    for (double category : {0.99, -0.5, 1000.0}) {
        for (geomType kind : {GEOM_LENGTH, GEOM_DIAMETER}) {
            Element e(category);
            paramElemSize record{{}, &e.elem, 4.1};
            // A new log for each message, since the expected list covers one call of one handler.
            ScopedHostCallLog recording;
            send(kind, record);
            EXPECT_EQ(record.value, 4.1) << "category " << category;
            const std::vector<std::string> categoryOnly = {"Hierarc::getBranc", "BrancTOVR::getCurrentGu"};
            EXPECT_EQ(recording.log.calls, categoryOnly) << "category " << category;
        }
    }
}

TEST_F(ShrinkTest, MissingHostObjectLeavesTheSizeAsItCame)
{
    shrinking(10, 20, 0.5f, 0.5f);
    internodeAge(40);
    struct Case {
        const char* name;
        // Takes the record as well as the element, because the first case cuts the link in the
        // record and the others cut one further along the host's objects.
        std::function<void(Element&, paramElemSize&)> remove;
    };
    // The cases follow the path from the record to the internode and cut one link each. The last
    // two leave the other current object in place, so each null is met on its own.
    const Case cases[] = {
        {"no element", [](Element&, paramElemSize& r) { r.elem = nullptr; }},
        {"no branch geometry", [](Element& e, paramElemSize&) { e.elem.geomBranc = nullptr; }},
        {"no hierarchy node", [](Element& e, paramElemSize&) { e.geomBranc.hierarc = nullptr; }},
        {"no branch", [](Element& e, paramElemSize&) { e.hierarc.setBranc(nullptr); }},
        {"no growth unit", [](Element& e, paramElemSize&) { e.branch.setCurrent(nullptr, &e.entn, 3); }},
        {"no internode", [](Element& e, paramElemSize&) { e.branch.setCurrent(&e.gu, nullptr, 3); }},
    };
    for (const Case& c : cases) {
        for (geomType kind : {GEOM_LENGTH, GEOM_DIAMETER}) {
            Element e(3.0);
            paramElemSize record{{}, &e.elem, 4.1};
            // Must follow the record's construction, as the first case clears the pointer that was
            // just stored in it.
            c.remove(e, record);
            if (kind == GEOM_LENGTH) {
                // Calls the handler directly instead of through send(), so the no-throw check
                // covers the handler alone and not the channel's delivery.
                EXPECT_NO_THROW(plugin->lengthPlugin->on_notify({}, &record)) << c.name;
            } else {
                EXPECT_NO_THROW(plugin->diamPlugin->on_notify({}, &record)) << c.name;
            }
            // The exact double 4.1 shows that the value was neither scaled nor passed through
            // single precision.
            EXPECT_EQ(record.value, 4.1) << c.name;
        }
    }
}

}  // namespace
