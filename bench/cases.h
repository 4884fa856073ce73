// Every benchmarked case as a small object: built once, then send() is one
// message. The benchmarks and the instruction-count driver run the same cases.
#ifndef PEMLO_BENCH_CASES_H
#define PEMLO_BENCH_CASES_H

#include <algorithm>

#include "bench/channel_ladder.h"
#include "bench/dispatch_fixtures.h"
#include "bench/scene.h"

// ---------------------------------------------------------------- dispatch

// Every dispatch case is built for n subscribers, all of one owner, and sends
// either with a null owner (every subscriber) or with theirs (the filter runs
// and every subscriber matches).
struct OwnerChoice {
    explicit OwnerChoice(bool withOwner) : owner(withOwner ? &tag : nullptr) {}
    int tag = 0;
    void* owner;
};

// The cases on the dispatch channel (this floor calls its subscribers) share
// one set, whose subscribers belong to subscriberOwner().
struct VirtualFloorDispatch {
    VirtualFloorDispatch(int n, bool withOwner)
        : set(sharedSubscribers(n)), owner(withOwner ? subscriberOwner() : nullptr)
    {
    }
    void send() { sendVirtualFloor(set->pointers(), msg, &record, owner); }

    std::shared_ptr<SubscriberSet> set;
    void* owner;
    DispatchMessage msg;
    DispatchRecord record;
};

struct PointerFloorDispatch : OwnerChoice {
    PointerFloorDispatch(int n, bool withOwner) : OwnerChoice(withOwner), entries(pointerEntries(n, &tag)) {}
    void send() { sendPointerFloor(entries, &record, owner); }

    std::vector<PointerEntry> entries;
    DispatchRecord record;
};

struct FunctionFloorDispatch : OwnerChoice {
    FunctionFloorDispatch(int n, bool withOwner) : OwnerChoice(withOwner), entries(functionEntries(n, &tag))
    {
    }
    void send() { sendFunctionFloor(entries, msg, &record, owner); }

    FunctionEntries entries;
    DispatchMessage msg;
    DispatchRecord record;
};

// Boost.Signals2 with its default mutex or with dummy_mutex, and libsigc++.
template <class Signal>
struct PeerDispatch : OwnerChoice {
    PeerDispatch(int n, bool withOwner) : OwnerChoice(withOwner) { connectAlternately(signal, n, &tag); }
    void send() { signal(msg, &record, owner); }

    Signal signal;
    DispatchMessage msg;
    DispatchRecord record;
};

// The channel as the host calls it.
struct ChannelDispatch {
    ChannelDispatch(int n, bool withOwner)
        : set(sharedSubscribers(n)), owner(withOwner ? subscriberOwner() : nullptr)
    {
    }
    void send() { DispatchChannel::instance()->notify(msg, &record, owner); }

    std::shared_ptr<SubscriberSet> set;
    void* owner;
    DispatchMessage msg;
    DispatchRecord record;
};

// One rung of the channel ladder, over the channel's own map (null owner).
enum class Rung { mapWalk, filtered, isolated, refind };

template <Rung rung>
struct LadderDispatch {
    explicit LadderDispatch(int n) : set(sharedSubscribers(n)) {}
    void send()
    {
        DispatchChannel& channel = *DispatchChannel::instance();
        if constexpr (rung == Rung::mapWalk) ladder::mapWalk(channel, msg, &record);
        if constexpr (rung == Rung::filtered) ladder::filteredWalk(channel, msg, &record, nullptr);
        if constexpr (rung == Rung::isolated) ladder::isolatedWalk(channel, msg, &record, nullptr);
        if constexpr (rung == Rung::refind) ladder::refindWalk(channel, msg, &record, nullptr);
    }

    std::shared_ptr<SubscriberSet> set;
    DispatchMessage msg;
    DispatchRecord record;
};

// The erase pass alone, on a map of n active entries.
struct ErasePass {
    explicit ErasePass(int n) : set(sharedSubscribers(n)) {}
    void send() { DispatchChannel::instance()->cull_unregistered_subscribers(); }

    std::shared_ptr<SubscriberSet> set;
};

// ---------------------------------------------------------------- the plug-in's notifications

// One element position, end to end: the host refills the record with the
// element's frame and notifies; the plug-in does the rest.
struct PositionThroughPlugin {
    void send()
    {
        scene.position.matrix = frame;
        Felkan::notifier<messageFelkanElemPosition>::instance()->notify(msg, &scene.position, plugin.owner());
    }

    LoadedPlugin plugin;
    LeafScene scene;
    Felkan::Matrix4 frame = LeafScene::arrivingFrame();
    messageFelkanElemPosition msg;
};

// The same matrix operations called by the host itself, the angles known.
struct PositionFloor {
    PositionFloor();
    void send()
    {
        scene.position.matrix = frame;
        turnFrameDirectly(scene.position, scene.geomBranc, bending, torsion);
    }

    LeafScene scene;
    Felkan::Matrix4 frame = LeafScene::arrivingFrame();
    float bending;
    float torsion;
};

// The arithmetic alone: the frame's orientation turned by the same two angles
// with no host call and no 4x4 product.
struct PositionArithmeticFloor {
    PositionArithmeticFloor()
    {
        const PositionFloor angles;
        bending = angles.bending;
        torsion = angles.torsion;
    }
    void send()
    {
        std::copy(frame.data(), frame.data() + 16, values);
        turnFrameArithmetic(values, bending, torsion);
    }

    Felkan::Matrix4 frame = LeafScene::arrivingFrame();
    float values[16];
    float bending;
    float torsion;
};

// A length or diameter notification, the record refilled each time.
template <class Message>
struct SizeThroughPlugin {
    void send()
    {
        scene.size.value = arriving;
        Felkan::notifier<Message>::instance()->notify(msg, &scene.size, plugin.owner());
    }

    LoadedPlugin plugin;
    LeafScene scene;
    double arriving = scene.size.value;
    Message msg;
};

// The host writing the size the plug-in would give.
template <class Message>
struct SizeFloor {
    SizeFloor()
    {
        SizeThroughPlugin<Message> once;
        once.send();
        answer = once.scene.size.value;
    }
    void send()
    {
        scene.size.value = arriving;
        writeElemSize(&scene.size, answer);
    }

    LeafScene scene;
    double arriving = scene.size.value;
    double answer;
};

struct AxisQueryThroughPlugin {
    void send()
    {
        scene.query.value = 0.0f;
        Felkan::notifier<messageAxeRef>::instance()->notify(msg, &scene.query, plugin.owner());
    }

    LoadedPlugin plugin;
    TillerScene scene;
    messageAxeRef msg;
};

struct AxisQueryFloor {
    AxisQueryFloor()
    {
        AxisQueryThroughPlugin once;
        once.send();
        answer = once.scene.query.value;
    }
    void send()
    {
        scene.query.value = 0.0f;
        writeAxisValue(&scene.query, answer);
    }

    TillerScene scene;
    float answer;
};

#endif
