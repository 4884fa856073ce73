// The subscriber sets and the senders compared in the dispatch benchmarks.
#ifndef PEMLO_BENCH_DISPATCH_FIXTURES_H
#define PEMLO_BENCH_DISPATCH_FIXTURES_H

#include <boost/signals2/signal.hpp>
#include <memory>
#include <sigc++/signal.h>
#include <vector>

#include "bench/bodies.h"
#include "framework/notifier.h"

// A channel of its own, apart from the plug-in's four.
class DispatchMessage {};

using DispatchSubscriber = Felkan::subscriber<DispatchMessage>;
using DispatchChannel = Felkan::notifier<DispatchMessage>;

class SubscriberA : public DispatchSubscriber {
public:
    explicit SubscriberA(void* owner) : DispatchSubscriber(owner) {}
    void on_notify(const DispatchMessage&, Felkan::paramMsg* param) override { dispatchBodyA(param); }
};

class SubscriberB : public DispatchSubscriber {
public:
    explicit SubscriberB(void* owner) : DispatchSubscriber(owner) {}
    void on_notify(const DispatchMessage&, Felkan::paramMsg* param) override { dispatchBodyB(param); }
};

// n subscribers registered on the dispatch channel, of classes A and B in
// turn at ascending addresses, so that the channel's address order alternates
// the classes and no call site sees one target only. One set at a time.
class SubscriberSet {
public:
    SubscriberSet(int n, void* owner);
    ~SubscriberSet();
    SubscriberSet(const SubscriberSet&) = delete;
    SubscriberSet& operator=(const SubscriberSet&) = delete;

    // The subscribers in ascending address order: the floor's vector.
    const std::vector<DispatchSubscriber*>& pointers() const { return subscribers; }

private:
    std::unique_ptr<unsigned char[]> storage;
    std::vector<DispatchSubscriber*> subscribers;
};

// Functors for the peer libraries, calling the same two bodies.
struct SlotA {
    void operator()(const DispatchMessage&, Felkan::paramMsg* param) const { dispatchBodyA(param); }
};
struct SlotB {
    void operator()(const DispatchMessage&, Felkan::paramMsg* param) const { dispatchBodyB(param); }
};

using BoostSignal = boost::signals2::signal<void(const DispatchMessage&, Felkan::paramMsg*)>;
using SigcSignal = sigc::signal<void(const DispatchMessage&, Felkan::paramMsg*)>;

// n slots, A and B in turn.
void connectAlternately(BoostSignal& signal, int n);
void connectAlternately(SigcSignal& signal, int n);

// The floor: a vector of pointers and one virtual call each.
inline void sendFloor(const std::vector<DispatchSubscriber*>& subscribers, const DispatchMessage& msg,
                      Felkan::paramMsg* param)
{
    for (DispatchSubscriber* s : subscribers) s->on_notify(msg, param);
}

#endif
