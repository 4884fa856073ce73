// Dispatch benchmarks: the channel against the floor and the two peer libraries,
// and the ladder that prices each of the channel's guarantees.
#include "bench/bench_sets.h"
#include "bench/cases.h"
#include "bench/run_case.h"
#include "tests/support/RestartingErasePass.h"

namespace {

// Every other one of n subscribers withdrawn before each message; the message
// then calls the others and erases the withdrawn entries, with the channel's
// single pass or with the pass that restarts after each removal.
void notifyWithHalfWithdrawn(benchmark::State& state, int n, bool restarting)
{
    SubscriberSet set(n, nullptr);
    DispatchChannel& channel = *DispatchChannel::instance();
    DispatchMessage msg;
    DispatchRecord record;
    const std::vector<DispatchSubscriber*>& all = set.pointers();
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < all.size(); i += 2) {
            channel.register_subscriber(all[i]);
            channel.unregister_subscriber(all[i]);
        }
        state.ResumeTiming();
        if (restarting) {
            ladder::refindWalk(channel, msg, &record, nullptr);
            restartingErasePass(channel.get_subscriber_map());
        } else {
            channel.notify(msg, &record, nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

void registerDispatchBenchmarks()
{
    for (int n : dispatchSizes) {
        const std::string size = "/" + std::to_string(n);
        registerCase<FloorDispatch>("dispatch/floor" + size, n);
        registerCase<BoostDispatch>("dispatch/signals2" + size, n);
        registerCase<SigcDispatch>("dispatch/sigc" + size, n);
        registerCase<ChannelDispatch>("dispatch/channel-null" + size, n, false);
        registerCase<ChannelDispatch>("dispatch/channel-owner" + size, n, true);
        registerCase<LadderDispatch<Rung::mapWalk>>("ladder/map-walk" + size, n);
        registerCase<LadderDispatch<Rung::filtered>>("ladder/filtered" + size, n);
        registerCase<LadderDispatch<Rung::isolated>>("ladder/isolated" + size, n);
        registerCase<LadderDispatch<Rung::refind>>("ladder/refind" + size, n);
        registerCase<ErasePass>("ladder/erase-pass" + size, n);
        registerCase<LadderDispatch<Rung::proposed>>("ladder/proposed" + size, n);
    }
    for (int n : withdrawnSizes) {
        const std::string size = "/" + std::to_string(n);
        benchmark::RegisterBenchmark(("withdrawn/notify" + size).c_str(), notifyWithHalfWithdrawn, n, false)
            ->Unit(benchmark::kMicrosecond);
        if (n <= restartingUpTo) {
            benchmark::RegisterBenchmark(("withdrawn/restarting" + size).c_str(), notifyWithHalfWithdrawn, n, true)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}
