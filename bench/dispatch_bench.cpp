// Dispatch benchmarks: the channel against the floor and the two peer libraries,
// and the ladder that prices each of the channel's guarantees.
#include "bench/bench_sets.h"
#include "bench/cases.h"
#include "bench/run_case.h"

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
}
