// The cases that both the benchmarks and the instruction-count driver run, by
// name. `add(CaseOf<Case>(), name, constructor arguments...)` is called once a case.
#ifndef PEMLO_BENCH_CASE_LIST_H
#define PEMLO_BENCH_CASE_LIST_H

#include <string>

#include "bench/bench_sets.h"
#include "bench/cases.h"

// Hands one list of cases to the caller's `add`, which decides what to do with each; no case is
// built here. The empty CaseOf object carries the case type as an ordinary argument, and a generic
// lambda reads it back through decltype(of)::type. Names must be unique, since the count driver
// keys its map by them and a repeat would replace the earlier runner.
template <class Case>
struct CaseOf {
    using type = Case;
};

// Dispatch names: dispatch/SENDER/all/N (null owner) or dispatch/SENDER/owner/N.
template <class Add>
void forEachCase(Add&& add)
{
    // Channel cases of two sizes cannot be alive together: sharedSubscribers() throws while a set
    // of another size lives.
    for (int n : dispatchSizes) {
        for (const bool withOwner : {false, true}) {
            // With n = 16 and an owner this gives "/owner/16", hence "dispatch/channel/owner/16".
            const std::string at = std::string(withOwner ? "/owner/" : "/all/") + std::to_string(n);
            add(CaseOf<ChannelDispatch>(), "dispatch/channel" + at, n, withOwner);
            add(CaseOf<VirtualFloorDispatch>(), "dispatch/floor-virtual" + at, n, withOwner);
            add(CaseOf<PointerFloorDispatch>(), "dispatch/floor-pointer" + at, n, withOwner);
            add(CaseOf<FunctionFloorDispatch>(), "dispatch/floor-function" + at, n, withOwner);
            add(CaseOf<PeerDispatch<BoostSignal>>(), "dispatch/signals2" + at, n, withOwner);
            add(CaseOf<PeerDispatch<BoostUnlockedSignal>>(), "dispatch/signals2-dummy" + at, n, withOwner);
            add(CaseOf<PeerDispatch<SigcSignal>>(), "dispatch/sigc" + at, n, withOwner);
        }
        // The rungs send with a null owner, so their names carry the size alone, as in
        // "ladder/refind/64".
        const std::string at = "/" + std::to_string(n);
        add(CaseOf<LadderDispatch<Rung::mapWalk>>(), "ladder/map-walk" + at, n);
        add(CaseOf<LadderDispatch<Rung::filtered>>(), "ladder/filtered" + at, n);
        add(CaseOf<LadderDispatch<Rung::isolated>>(), "ladder/isolated" + at, n);
        add(CaseOf<LadderDispatch<Rung::refind>>(), "ladder/refind" + at, n);
        add(CaseOf<ErasePass>(), "ladder/erase-pass" + at, n);
    }
    add(CaseOf<PositionThroughPlugin>(), "position/plugin");
    add(CaseOf<PositionFloor>(), "position/floor");
    add(CaseOf<PositionArithmeticFloor>(), "position/arithmetic");
    // The floor's constructor sends once through the plug-in to learn the answer it later writes.
    add(CaseOf<SizeThroughPlugin<messageFelkanElemLength>>(), "length/plugin");
    add(CaseOf<SizeFloor<messageFelkanElemLength>>(), "length/floor");
    add(CaseOf<SizeThroughPlugin<messageFelkanElemDiameter>>(), "diameter/plugin");
    add(CaseOf<SizeFloor<messageFelkanElemDiameter>>(), "diameter/floor");
    add(CaseOf<AxisQueryThroughPlugin>(), "axis-query/plugin");
    add(CaseOf<AxisQueryFloor>(), "axis-query/floor");
}

#endif
