// The cases of bench/case_list.h as benchmarks, and the erase pass with half of
// a large channel withdrawn.
#include "bench/bench_sets.h"
#include "bench/case_list.h"
#include "bench/channel_ladder.h"
#include "bench/run_case.h"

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
            ladder::restartingErasePass(channel.get_subscriber_map());
        } else {
            channel.notify(msg, &record, nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

void registerCaseBenchmarks()
{
    forEachCase([](auto of, const std::string& name, auto... args) {
        registerCase<typename decltype(of)::type>(name, args...);
    });
    for (int n : withdrawnSizes) {
        const std::string size = "/" + std::to_string(n);
        benchmark::RegisterBenchmark(("withdrawn/notify" + size).c_str(), notifyWithHalfWithdrawn, n, false)
            ->Unit(benchmark::kMicrosecond);
        if (n <= restartingUpTo) {
            benchmark::RegisterBenchmark(("withdrawn/restarting" + size).c_str(), notifyWithHalfWithdrawn, n,
                                         true)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}
