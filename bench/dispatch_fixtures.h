// The subscriber sets and the senders compared in the dispatch benchmarks.
#ifndef PEMLO_BENCH_DISPATCH_FIXTURES_H
#define PEMLO_BENCH_DISPATCH_FIXTURES_H

#include <sigc++/signal.h>
#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/signals2/signal_type.hpp>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bodies.h"
#include "framework/notifier.h"

// A channel of its own, apart from the plug-in's four.
class DispatchMessage {};

using DispatchSubscriber = Felkan::subscriber<DispatchMessage>;
using DispatchChannel = Felkan::notifier<DispatchMessage>;

class SubscriberA : public DispatchSubscriber {
public:
    explicit SubscriberA(void* ownedBy) : DispatchSubscriber(ownedBy) {}
    void on_notify(const DispatchMessage&, Felkan::paramMsg* param) override { dispatchBodyA(param); }
};

class SubscriberB : public DispatchSubscriber {
public:
    explicit SubscriberB(void* ownedBy) : DispatchSubscriber(ownedBy) {}
    void on_notify(const DispatchMessage&, Felkan::paramMsg* param) override { dispatchBodyB(param); }
};

// n subscribers registered on the dispatch channel, of classes A and B in
// turn at ascending addresses, so that the channel's address order alternates
// the classes and no call site sees one target only. One set at a time: the
// cases share it through sharedSubscribers().
class SubscriberSet {
public:
    SubscriberSet(int n, void* owner);
    ~SubscriberSet();
    SubscriberSet(const SubscriberSet&) = delete;
    SubscriberSet& operator=(const SubscriberSet&) = delete;

    // The subscribers in ascending address order: the virtual floor's vector.
    const std::vector<DispatchSubscriber*>& pointers() const { return subscribers; }

private:
    std::unique_ptr<unsigned char[]> storage;
    std::vector<DispatchSubscriber*> subscribers;
};

// The one live set of n subscribers of subscriberOwner(), made on first use: the
// cases on the dispatch channel alive at once (two timed side by side) walk the
// same map. Throws std::logic_error while a set of another size is alive.
std::shared_ptr<SubscriberSet> sharedSubscribers(int n);
void* subscriberOwner();

// Functors for the peer libraries and the std::function floor, calling the
// same two bodies. Each carries its owner and, like the channel, serves a
// null owner or its own.
struct SlotA {
    void* owner;
    void operator()(const DispatchMessage&, Felkan::paramMsg* param, void* wanted) const
    {
        if (wanted == nullptr || wanted == owner) dispatchBodyA(param);
    }
};
struct SlotB {
    void* owner;
    void operator()(const DispatchMessage&, Felkan::paramMsg* param, void* wanted) const
    {
        if (wanted == nullptr || wanted == owner) dispatchBodyB(param);
    }
};

using PeerSignature = void(const DispatchMessage&, Felkan::paramMsg*, void*);
using BoostSignal = boost::signals2::signal<PeerSignature>;
using BoostUnlockedSignal =
    boost::signals2::signal_type<PeerSignature,
                                 boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type;
using SigcSignal = sigc::signal<PeerSignature>;

// n slots of `owner`, A and B in turn.
template <class Signal>
void connectAlternately(Signal& signal, int n, void* owner)
{
    for (int i = 0; i < n; ++i) {
        if (i % 2 == 0) {
            signal.connect(SlotA{owner});
        } else {
            signal.connect(SlotB{owner});
        }
    }
}

// The floors: the least work that reaches the same bodies in the same order.
// The virtual floor calls the channel's own subscribers, one virtual call each;
// with an owner it tests each subscriber's owner first.
inline void sendVirtualFloor(const std::vector<DispatchSubscriber*>& subscribers, const DispatchMessage& msg,
                             Felkan::paramMsg* param, void* owner)
{
    if (owner == nullptr) {
        for (DispatchSubscriber* s : subscribers) s->on_notify(msg, param);
    } else {
        for (DispatchSubscriber* s : subscribers) {
            if (s->owner == owner) s->on_notify(msg, param);
        }
    }
}

// A plain function and its owner.
struct PointerEntry {
    void (*body)(Felkan::paramMsg*);
    void* owner;
};
std::vector<PointerEntry> pointerEntries(int n, void* owner);

inline void sendPointerFloor(const std::vector<PointerEntry>& entries, Felkan::paramMsg* param, void* owner)
{
    if (owner == nullptr) {
        for (const PointerEntry& e : entries) e.body(param);
    } else {
        for (const PointerEntry& e : entries) {
            if (e.owner == owner) e.body(param);
        }
    }
}

using FunctionEntries = std::vector<std::function<PeerSignature>>;
FunctionEntries functionEntries(int n, void* owner);

inline void sendFunctionFloor(const FunctionEntries& entries, const DispatchMessage& msg,
                              Felkan::paramMsg* param, void* owner)
{
    for (const std::function<PeerSignature>& f : entries) f(msg, param, owner);
}

#endif
