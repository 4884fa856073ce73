// The axis parameter handler: the host's queries 75, 77, 78 and 79 by kind of axis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>  // std::memcpy
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/HostBranch.h"
#include "host/HostCallLog.h"
#include "host/Scheduler.h"
#include "plugin/Pemlo.h"
#include "tests/support/PluginWithoutFile.h"
#include "tests/support/SubscriberAfter.h"

namespace {

using QueryChannel = Felkan::notifier<messageAxeRef>;

// Sends axis queries to the plug-in's parameter handler and compares the answers bit by bit, since
// == would take -0.0 and 0.0 for equal. Each test builds an Axis of some category and a record
// that holds a host value, then passes the record through the notifier channel or straight to the
// handler. An answer overwrites the record's value in place, so an unchanged value means that the
// handler gave none. The fixture sets the category ranges, the tables and the clock, and uses its
// own address as the owner both for the plug-in and for the queries.
std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A branch whose bud started 25 before the clock. No growth unit is current:
// the kind of axis can come from the branch's own category alone.
struct Axis : HostBranch {
    explicit Axis(double category) : HostBranch(category, 100.0) { branch.setCurrent(nullptr, nullptr, 0); }
};

// A later subscriber on the query channel, keeping each value it is shown.
struct Witness : Felkan::subscriber<messageAxeRef> {
    explicit Witness(void* owner_) : Felkan::subscriber<messageAxeRef>(owner_) {}
    void on_notify(const messageAxeRef&, Felkan::paramMsg* param) override
    {
        // The channel hands over a base pointer; on this channel the record behind it is a
        // paramAxeRef, which is what makes the cast valid.
        seen.push_back(static_cast<paramAxeRef*>(param)->value);
    }
    std::vector<float> seen;
};

// Differs from each answer expected below (0.25, 2.5, 1000000 and 0), so an untouched record can
// be told from an answered one.
constexpr float hostValue = -7.5f;
// The host calls a tiller answer makes, in order: the clock gives the present time, and the bud
// gives the start that is subtracted from it.
const std::vector<std::string> clockAndBud = {"Scheduler::instance", "Scheduler::getTopClock",
                                              "BrancTOVR::getBud"};

// Tillers are categories 0 to 2, leaves 2 to 9: category 2 is both. At the
// axis age 25 the tiller angle is 0.25 and the tiller value 2.5.
class AxisQueryTest : public testing::Test {
protected:
    AxisQueryTest()
    {
        plugin = pluginWithoutFile(this);
        plugin->tillerMinCategory = 0;
        plugin->tillerMaxCategory = 2;
        plugin->leafMinCategory = 2;
        plugin->leafMaxCategory = 9;
        // Between two pairs the tables are linear: a quarter of the way from 0 to 100 gives 0 +
        // 0.25 * 1 = 0.25 for the angle and 2 + 0.25 * 2 = 2.5 for the value.
        plugin->tillerAngle.points = {{0.0f, 0.0f}, {100.0f, 1.0f}};
        plugin->tillerValue.points = {{0.0f, 2.0f}, {100.0f, 4.0f}};
        // The scheduler is shared by the whole process, so the clock is set again for each test;
        // 125 less the bud's 100 is the age 25.
        Scheduler::instance()->setTopClock(125.0);
    }

    void send(paramAxeRef& record) { QueryChannel::instance()->notify(messageAxeRef(), &record, this); }

    std::unique_ptr<PemloPlugin> plugin;
};

TEST_F(AxisQueryTest, EachKindOfAxisAnswersItsOwnNumbers)
{
    struct Case {
        const char* name;
        double categoryValue;
        std::int32_t paramId;
        float before;
        float expected;
    };
    const float untouched = hostValue;
    // Category 2 lies in both ranges, and its rows show that the tiller side wins: 78 and 79 are
    // answered, 75 and 77 are not. The ids 76 and 80 are neighbours that no axis answers.
    const Case cases[] = {
        {"tiller, 78", 1, 78, hostValue, 0.25f},
        {"tiller, 79", 1, 79, hostValue, 2.5f},
        {"tiller, 75", 1, 75, hostValue, untouched},
        {"tiller, 77", 1, 77, hostValue, untouched},
        {"tiller, 80", 1, 80, hostValue, untouched},
        {"tiller and leaf, 78", 2, 78, hostValue, 0.25f},
        {"tiller and leaf, 79", 2, 79, hostValue, 2.5f},
        {"tiller and leaf, 75", 2, 75, hostValue, untouched},
        {"tiller and leaf, 77", 2, 77, hostValue, untouched},
        {"leaf, 75", 5, 75, hostValue, 1000000.0f},
        {"leaf, 77", 5, 77, hostValue, 0.0f},
        {"leaf, 77 over a negative zero", 5, 77, -0.0f, 0.0f},
        {"leaf, 78", 5, 78, hostValue, untouched},
        {"leaf, 79", 5, 79, hostValue, untouched},
        {"leaf, 76", 5, 76, hostValue, untouched},
        {"neither, 75", 10, 75, hostValue, untouched},
        {"neither, 78", 10, 78, hostValue, untouched},
        {"neither below, 79", -1, 79, hostValue, untouched},
        {"2.7 is category 2, a tiller", 2.7, 78, hostValue, 0.25f},
        {"2.7 is category 2, so no leaf answer", 2.7, 75, hostValue, untouched},
        {"-0.5 is category 0, a tiller", -0.5, 79, hostValue, 2.5f},
    };
    for (const Case& c : cases) {
        Axis axis(c.categoryValue);
        paramAxeRef record{{}, c.paramId, c.before, &axis.branch};
        // Recording starts once the axis is built, so the log holds only the calls made while the
        // query is handled.
        ScopedHostCallLog recording;
        send(record);
        // Bits, not values: 77 must give +0.0, never -0.0.
        EXPECT_EQ(bitsOf(record.value), bitsOf(c.expected)) << c.name << ": got " << record.value;
        EXPECT_EQ(record.paramId, c.paramId) << c.name;
        EXPECT_EQ(record.branc, &axis.branch) << c.name;
        // Leaf answers are constants and refusals need no age, so only an answered 78 or 79 may
        // show calls to the clock and the bud.
        const bool tillerAnswer = c.expected != untouched && (c.paramId == 78 || c.paramId == 79);
        EXPECT_EQ(recording.log.calls, tillerAnswer ? clockAndBud : std::vector<std::string>{}) << c.name;
    }
}

TEST_F(AxisQueryTest, LeafAnswersAreExactSingles)
{
    Axis axis(5);
    paramAxeRef height{{}, 75, hostValue, &axis.branch};
    paramAxeRef zero{{}, 77, -0.0f, &axis.branch};
    send(height);
    send(zero);
    // The exponent field is 146, so the power is 146 - 127 = 19, and 2^19 times the significand
    // 1.9073486328125 is exactly 1000000.
    EXPECT_EQ(bitsOf(height.value), 0x49742400u);  // 1000000.0f
    EXPECT_EQ(bitsOf(zero.value), 0u);
    EXPECT_FALSE(std::signbit(zero.value));
}

TEST_F(AxisQueryTest, EmptyTillerTableLeavesTheHostValueAndLaterSubscribersStillGetTheQuery)
{
    // The channel calls in ascending address order: keep a witness placed after the handler.
    std::vector<std::unique_ptr<Witness>> witnesses;
    Witness* const later = subscriberAfter(plugin->parameterPlugin, this, witnesses);
    ASSERT_NE(later, nullptr) << "no witness could be placed after the handler";

    struct Case {
        const char* name;
        Pemloparameter PemloPlugin::*emptied;
        std::int32_t paramId;
    };
    const Case cases[] = {
        {"tiller angle, 78", &PemloPlugin::tillerAngle, 78},
        {"tiller value, 79", &PemloPlugin::tillerValue, 79},
    };
    for (const Case& c : cases) {
        // The pointer to member lets one body serve both tables; the copy is put back at the end
        // of the round, so each case runs with only its own table empty.
        const Pemloparameter kept = (*plugin).*c.emptied;
        ((*plugin).*c.emptied).points.clear();
        // Forgets the previous round, so that the size of 1 checked below counts this query alone.
        later->seen.clear();
        Axis axis(1);
        paramAxeRef record{{}, c.paramId, hostValue, &axis.branch};
        send(record);
        EXPECT_EQ(bitsOf(record.value), bitsOf(hostValue)) << c.name;
        // Seen once and with the host's bits: the handler neither stops the query nor leaves a
        // value of its own when its table is empty.
        ASSERT_EQ(later->seen.size(), 1u) << c.name;
        EXPECT_EQ(bitsOf(later->seen[0]), bitsOf(hostValue)) << c.name;
        (*plugin).*c.emptied = kept;
    }
}

TEST_F(AxisQueryTest, MissingHostObjectLeavesTheValueAsTheHostSetIt)
{
    struct Case {
        const char* name;
        double categoryValue;
        std::int32_t paramId;
        std::function<void(Axis&, paramAxeRef&)> remove;
    };
    // A missing bud is tried only with tiller queries, because a leaf answer does not consult it.
    const Case cases[] = {
        {"no branch, tiller query", 1, 78, [](Axis&, paramAxeRef& r) { r.branc = nullptr; }},
        {"no branch, leaf query", 5, 75, [](Axis&, paramAxeRef& r) { r.branc = nullptr; }},
        {"no bud, 78", 1, 78, [](Axis& a, paramAxeRef&) { a.branch.setBud(nullptr); }},
        {"no bud, 79", 1, 79, [](Axis& a, paramAxeRef&) { a.branch.setBud(nullptr); }},
    };
    for (const Case& c : cases) {
        Axis axis(c.categoryValue);
        paramAxeRef record{{}, c.paramId, hostValue, &axis.branch};
        c.remove(axis, record);
        // Called directly and not through the channel, so the check for exceptions covers the
        // handler alone.
        EXPECT_NO_THROW(plugin->parameterPlugin->on_notify(messageAxeRef(), &record)) << c.name;
        EXPECT_EQ(bitsOf(record.value), bitsOf(hostValue)) << c.name;
    }
}

}  // namespace
