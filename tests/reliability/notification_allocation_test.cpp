// The plug-in's handlers, reached through the channels, allocate nothing.
#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "CountingAllocator.h"
#include "HostPlant.h"
#include "PluginLibrary.h"
#include "host/Scheduler.h"
#include "plugin/Pemlo.h"

TEST(NotificationAllocation, NoNotificationOnTheFourChannelsAllocates)
{
    const PluginLibrary library;
    const std::unique_ptr<PemloPlugin> plugin(library.start(PEMLO_EXAMPLES_DIR "/pemlo.param", nullptr));
    Scheduler::instance()->setTopClock(HostPlant::clock);

    // Elements before, inside and after the bending zone and the shrink ramp.
    constexpr int variants = 10;
    std::array<std::unique_ptr<HostPlant>, variants> plants;
    for (int v = 0; v < variants; ++v) plants[v].reset(new HostPlant(v));
    std::array<PlantAnswers, variants> answers{};

    // Counted from the very first notification: nothing is set up lazily.
    const std::size_t before = CountingAllocator::allocations();
    constexpr int rounds = 200;
    for (int round = 0; round < rounds; ++round)
        for (int v = 0; v < variants; ++v) answers[v] = plants[v]->sendRound();
    const std::size_t made = CountingAllocator::allocations() - before;

    EXPECT_EQ(made, 0u) << "over " << rounds * variants * 7 << " notifications";
    // The rounds did the plug-in's work rather than pass it by.
    EXPECT_EQ(answers[0].leafParameter75, 1000000.0f);
    EXPECT_EQ(answers[0].tillerParameter79, 0.8f);
    EXPECT_EQ(answers[0].length, static_cast<double>(0.9f * 2.0f));  // past the shrink ramp
}
