// The host's simulation objects: the scheduler's clock, a branch with its
// records, the derived category and ages the handlers take from them, and the
// record of host calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "host/BrancTOVR.h"
#include "host/GeomBrancTOVR.h"
#include "host/GeomElem.h"
#include "host/Hierarc.h"
#include "host/HostBranch.h"
#include "host/HostCallLog.h"
#include "host/Scheduler.h"
#include "host/TovrRecords.h"

namespace {

// The derived quantities, as every handler forms them from the host's doubles.
std::int32_t categoryOf(double categoryValue)
{
    return static_cast<std::int32_t>(categoryValue);
}
float ageOf(double clock, double date)
{
    return static_cast<float>(clock - date);
}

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

TEST(HostDerivedQuantities, CategoriesTruncateTowardZero)
{
    struct Case {
        double categoryValue;
        std::int32_t category;
    };
    const Case cases[] = {{1.9, 1}, {0.99, 0}, {2.7, 2}, {-0.5, 0}, {-1.5, -1}, {999.0, 999}};
    Plant plant;
    for (const Case& c : cases) {
        plant.gu.categoryValue = c.categoryValue;
        plant.branch.categoryValue = c.categoryValue;
        EXPECT_EQ(categoryOf(plant.branch.getCurrentGu()->categoryValue), c.category)
            << "growth unit " << c.categoryValue;
        EXPECT_EQ(categoryOf(plant.branch.categoryValue), c.category) << "branch " << c.categoryValue;
    }
}

TEST_F(HostClock, AgesAreADoubleDifferenceRoundedToSingle)
{
    // Rounded first and subtracted in single, 1000.1 - 999.9 would give
    // 0.199951171875; the double difference rounds to the float nearest 0.2.
    Plant plant;
    Scheduler::instance()->setTopClock(1000.1);
    plant.bud.date = 999.9;
    plant.entn.date = 999.9;
    const double clock = Scheduler::instance()->getTopClock();
    const float axisAge = ageOf(clock, plant.branch.getBud()->date);
    const float internodeAge = ageOf(clock, plant.branch.getCurrentEntn()->date);
    const float singleDifference = static_cast<float>(clock) - static_cast<float>(plant.bud.date);

    EXPECT_EQ(axisAge, 0.2f);
    EXPECT_EQ(internodeAge, 0.2f);
    EXPECT_EQ(singleDifference, 0.199951171875f);
    EXPECT_NE(axisAge, singleDifference);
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
