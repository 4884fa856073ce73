// The host's simulation objects: the scheduler's clock, a branch with its
// records, the category and ages the plug-in's handlers take from them, and the
// record of host calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/notifier.h"
#include "host/BrancTOVR.h"
#include "host/GeomBrancTOVR.h"
#include "host/GeomElem.h"
#include "host/Hierarc.h"
#include "host/HostBranch.h"
#include "host/HostCallLog.h"
#include "host/Scheduler.h"
#include "host/TovrRecords.h"
#include "model/QueryAnswers.h"
#include "model/Shrink.h"
#include "plugin/Pemlo.h"
#include "tests/support/PluginWithoutFile.h"

namespace {

// Restores the process-wide clock after a test that moves it.
class HostClock : public ::testing::Test {
protected:
    void TearDown() override { Scheduler::instance()->setTopClock(saved); }

    const double saved = Scheduler::instance()->getTopClock();
};

// One element, the third of eight internodes, on a branch of category 0.
struct Plant : HostBranch {
    Plant() : HostBranch(0.0, 0.0, 0.0, 3, 8, 0.5) {}
};

TEST(HostBranch, AnElementLeadsToItsBranchAndItsCurrentRecords)
{
    Plant plant;
    BrancTOVR* branch = plant.elem.geomBranc->hierarc->getBranc();
    ASSERT_EQ(branch, &plant.branch);
    EXPECT_EQ(branch->getCurrentGu(), &plant.gu);
    EXPECT_EQ(branch->getCurrentEntn(), &plant.entn);
    EXPECT_EQ(branch->getCurrentEntnIndexWithinBranch(), 3);
    EXPECT_EQ(branch->getTestNumberWithinBranch(), 8);
    EXPECT_EQ(branch->getBud(), &plant.bud);

    // The host moves "current" on to the next element.
    GrowthUnitTOVR nextGu;
    InternodeTOVR nextEntn;
    branch->setCurrent(&nextGu, &nextEntn, 4);
    EXPECT_EQ(branch->getCurrentGu(), &nextGu);
    EXPECT_EQ(branch->getCurrentEntn(), &nextEntn);
    EXPECT_EQ(branch->getCurrentEntnIndexWithinBranch(), 4);
}

// The plug-in's own reading of the host's doubles, through its handlers: the category a growth unit's
// double truncated toward zero, an axis's and an internode's age the double difference of clock and date
// rounded once to single.
class PluginArithmetic : public HostClock {
protected:
    PluginArithmetic() : plugin(pluginWithoutFile(this))
    {
        plugin->tillerMinCategory = plugin->tillerMaxCategory = 2;
        plugin->tillerAngle.points = {{0.0f, 0.0f}, {1.0f, 1.0f}};
        plugin->tillerValue = constantTable(0.0f);
        plugin->shrinkStart = 0.0f;
        plugin->shrinkDuration = 1.0f;
        plugin->lengthShrinkRatio = 0.0f;
        plugin->diamShrinkRatio = 0.0f;
    }

    // The length the plug-in leaves an element of length 4 on this axis.
    double lengthOf(HostBranch& axis)
    {
        paramElemSize length{{}, &axis.elem, 4.0};
        Felkan::notifier<messageFelkanElemLength>::instance()->notify({}, &length, this);
        return length.value;
    }

    model::ShrinkLaw shrinkLaw() const
    {
        return {plugin->shrinkStart, plugin->shrinkDuration, plugin->diamShrinkRatio,
                plugin->lengthShrinkRatio};
    }

    std::unique_ptr<PemloPlugin> plugin;
};

TEST_F(PluginArithmetic, TheCategoryIsTheGrowthUnitsDoubleTruncatedTowardZero)
{
    struct Case {
        double categoryValue;
        std::int64_t category;
    };
    const Case cases[] = {{1.9, 1}, {0.99, 0}, {2.7, 2}, {-0.5, 0}, {-1.5, -1}, {999.0, 999}};
    Scheduler::instance()->setTopClock(0.5);
    for (const Case& c : cases) {
        HostBranch axis(c.categoryValue);
        for (std::int64_t range : {c.category - 1, c.category, c.category + 1}) {
            plugin->leafMinCategory = plugin->leafMaxCategory = range;
            const bool shrunk = lengthOf(axis) != 4.0;
            EXPECT_EQ(shrunk, range == c.category)
                << "category value " << c.categoryValue << " against the leaf range " << range;
        }
    }
}

TEST_F(PluginArithmetic, AgesAreTheDoubleDifferenceOfClockAndDateRoundedToSingle)
{
    // Rounded first and subtracted in single, 1000.1 - 999.9 would give
    // 0.199951171875; the double difference rounds to the float nearest 0.2.
    const double clock = 1000.1;
    const double date = 999.9;
    const float age = static_cast<float>(clock - date);
    const float singleDifference = static_cast<float>(clock) - static_cast<float>(date);
    ASSERT_EQ(age, 0.2f);
    ASSERT_EQ(singleDifference, 0.199951171875f);
    Scheduler::instance()->setTopClock(clock);

    // The internode's age, in the shrink of a leaf element.
    plugin->leafMinCategory = plugin->leafMaxCategory = 3;
    HostBranch leaf(3.0, 0.0, date);
    const model::ShrinkLaw law = shrinkLaw();
    ASSERT_NE(model::shrunkSize(law, GEOM_LENGTH, age, 4.0),
              model::shrunkSize(law, GEOM_LENGTH, singleDifference, 4.0));
    EXPECT_EQ(lengthOf(leaf), model::shrunkSize(law, GEOM_LENGTH, age, 4.0));

    // The axis's age, from its bud, in the answer to query 78 of a tiller.
    HostBranch tiller(2.0, date);
    paramAxeRef query{{}, 78, -7.5f, &tiller.branch};
    Felkan::notifier<messageAxeRef>::instance()->notify({}, &query, this);
    const float atAge = model::tillerAnswer(plugin->tillerAngle, plugin->tillerValue, 78, age);
    ASSERT_NE(atAge, model::tillerAnswer(plugin->tillerAngle, plugin->tillerValue, 78, singleDifference));
    EXPECT_EQ(query.value, atAge);
}

TEST_F(HostClock, SchedulerIsOneClockForTheWholeProcess)
{
    Scheduler* scheduler = Scheduler::instance();
    EXPECT_EQ(Scheduler::instance(), scheduler);
    scheduler->setTopClock(42.25);
    EXPECT_EQ(Scheduler::instance()->getTopClock(), 42.25);

    // Not one per thread: another thread sees the same scheduler and clock.
    Scheduler* seen = nullptr;
    double clock = 0.0;
    std::thread other([&] {
        seen = Scheduler::instance();
        clock = seen->getTopClock();
    });
    other.join();
    EXPECT_EQ(seen, scheduler);
    EXPECT_EQ(clock, 42.25);
}

TEST(HostCallRecord, RecordsCallsInOrderUntilUnset)
{
    Plant plant;
    HostCallLog log;
    setHostCallLog(&log);
    BrancTOVR* branch = plant.hierarc.getBranc();
    branch->getCurrentGu();
    Scheduler::instance()->getTopClock();
    branch->getBud();
    Felkan::Matrix4 frame = Felkan::Matrix4::identity();
    plant.geomBranc.determine_plagio(frame, Felkan::Vector3(1.0f, 0.0f, 0.0f),
                                     Felkan::Vector3(0.0f, 0.0f, -1.0f));
    branch->getCurrentGu();
    setHostCallLog(nullptr);
    branch->getCurrentEntn();
    branch->getTestNumberWithinBranch();

    const std::vector<std::string> expected = {
        "Hierarc::getBranc",       "BrancTOVR::getCurrentGu", "Scheduler::instance",
        "Scheduler::getTopClock",  "BrancTOVR::getBud",       "GeomBrancTOVR::determine_plagio",
        "BrancTOVR::getCurrentGu",
    };
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(log.count("BrancTOVR::getCurrentGu"), 2);
    EXPECT_EQ(log.count("BrancTOVR::getCurrentEntn"), 0);
}

}  // namespace
