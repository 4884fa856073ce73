// Many threads at once on one plug-in object, and on channels coming into being.
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HostPlant.h"
#include "PluginLibrary.h"
#include "framework/messages.h"
#include "framework/notifier.h"
#include "host/Scheduler.h"
#include "plugin/Pemlo.h"

namespace {

// Holds every thread until all of them have arrived, so that they start together.
class StartLine {
public:
    explicit StartLine(int threads_) : threads(threads_) {}
    void arriveAndWait()
    {
        arrived.fetch_add(1);
        while (arrived.load() < threads) std::this_thread::yield();
    }

private:
    const int threads;
    std::atomic<int> arrived{0};
};

template <class Body>
void runTogether(int threads, Body body)
{
    StartLine line(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&line, &body, t] {
            line.arriveAndWait();
            body(t);
        });
    for (std::thread& th : running) th.join();
}

// Message types of this test alone: their channels do not exist until the race.
template <int N>
class freshMessage {
};

template <class M>
void expectOneChannelFromManyFirstCalls(int threads)
{
    std::vector<Felkan::notifier<M>*> seen(threads, nullptr);
    runTogether(threads, [&seen](int t) { seen[t] = Felkan::notifier<M>::instance(); });
    for (int t = 0; t < threads; ++t) {
        ASSERT_NE(seen[t], nullptr);
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    }
}

// The mangled name of the plug-in's own copy of notifier<M>::instance().
std::string instanceSymbol(const char* messageName)
{
    return "_ZN6Felkan8notifierI" + std::to_string(std::strlen(messageName)) + messageName + "E8instanceEv";
}

// Half of the threads call this executable's copy of instance(), half the
// plug-in's: both must create, or find, the one channel.
template <class M>
void expectOneChannelAcrossModules(const PluginLibrary& library, const char* messageName, int threads)
{
    using Instance = Felkan::notifier<M>* (*)();
    const Instance pluginCopy =
        reinterpret_cast<Instance>(library.symbol(instanceSymbol(messageName).c_str()));
    ASSERT_NE(pluginCopy, nullptr) << instanceSymbol(messageName);
    ASSERT_NE(pluginCopy, &Felkan::notifier<M>::instance) << "dlsym found the executable's copy";
    std::vector<Felkan::notifier<M>*> seen(threads, nullptr);
    runTogether(threads, [&seen, pluginCopy](int t) {
        seen[t] = t % 2 == 0 ? Felkan::notifier<M>::instance() : pluginCopy();
    });
    for (int t = 0; t < threads; ++t) EXPECT_EQ(seen[t], seen[0]) << messageName << ", thread " << t;
}

constexpr int racingThreads = 16;

}  // namespace

TEST(ConcurrentChannels, ThreadsCallingInstanceOfAFreshChannelAtOnceAllGetOneObject)
{
    expectOneChannelFromManyFirstCalls<freshMessage<0>>(racingThreads);
    expectOneChannelFromManyFirstCalls<freshMessage<1>>(racingThreads);
    expectOneChannelFromManyFirstCalls<freshMessage<2>>(racingThreads);
    expectOneChannelFromManyFirstCalls<freshMessage<3>>(racingThreads);
}

TEST(ConcurrentChannels, FirstCallsThroughTheHostsAndThePluginsCopiesMeetOnOneChannel)
{
    const PluginLibrary library;
    // Channels the plug-in exports but never subscribes to: none exists yet.
    expectOneChannelAcrossModules<messageFelkanHierarc>(library, "messageFelkanHierarc", racingThreads);
    expectOneChannelAcrossModules<messageFelkanDecompAxeLevel>(library, "messageFelkanDecompAxeLevel",
                                                               racingThreads);
    expectOneChannelAcrossModules<messageGeom>(library, "messageGeom", racingThreads);
    expectOneChannelAcrossModules<messageFelkanPlant>(library, "messageFelkanPlant", racingThreads);
}

TEST(ConcurrentNotification, ThreadsWithTheirOwnRecordsGetTheSingleThreadedAnswers)
{
    const PluginLibrary library;
    const std::unique_ptr<PemloPlugin> plugin(library.start(PEMLO_EXAMPLES_DIR "/pemlo.param", nullptr));
    Scheduler::instance()->setTopClock(HostPlant::clock);

    constexpr int threads = 8;
    constexpr int rounds = 2000;
    std::vector<PlantAnswers> expected(threads);
    for (int t = 0; t < threads; ++t) {
        HostPlant plant(t);
        expected[t] = plant.sendRound();
        EXPECT_EQ(expected[t].leafParameter75, 1000000.0f);
        EXPECT_EQ(expected[t].tillerParameter79, 0.8f);
    }

    std::vector<int> mismatches(threads, 0);
    runTogether(threads, [&](int t) {
        HostPlant plant(t);  // each thread's own branches, elements and records
        for (int r = 0; r < rounds; ++r)
            if (!(plant.sendRound() == expected[t])) ++mismatches[t];
    });
    for (int t = 0; t < threads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    std::cout << threads << " threads x " << rounds << " rounds x 7 notifications = " << threads * rounds * 7
              << " notifications" << std::endl;
}
