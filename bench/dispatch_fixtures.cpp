// The subscriber sets and the peer signals of the dispatch benchmarks.
#include "bench/dispatch_fixtures.h"

#include <cstdint>  // std::uintptr_t
#include <new>
#include <stdexcept>

namespace {

// Room for either class, at the spacing a small heap block would have.
constexpr std::size_t slotSize = 32;
static_assert(sizeof(SubscriberA) <= slotSize && sizeof(SubscriberB) <= slotSize, "slot too small");

}  // namespace

SubscriberSet::SubscriberSet(int n, void* owner) : storage(new unsigned char[slotSize * (n + 1)])
{
    unsigned char* base = storage.get();
    // Align the first slot; each later one follows at a fixed step.
    const std::size_t shift = (slotSize - reinterpret_cast<std::uintptr_t>(base) % slotSize) % slotSize;
    for (int i = 0; i < n; ++i) {
        void* place = base + shift + slotSize * static_cast<std::size_t>(i);
        if (i % 2 == 0) {
            subscribers.push_back(new (place) SubscriberA(owner));
        } else {
            subscribers.push_back(new (place) SubscriberB(owner));
        }
    }
}

SubscriberSet::~SubscriberSet()
{
    for (DispatchSubscriber* s : subscribers) s->~DispatchSubscriber();
    // Leave the channel empty for the next set.
    DispatchChannel::instance()->cull_unregistered_subscribers();
}

std::shared_ptr<SubscriberSet> sharedSubscribers(int n)
{
    static std::weak_ptr<SubscriberSet> live;
    static int liveSize = 0;
    if (std::shared_ptr<SubscriberSet> set = live.lock()) {
        if (liveSize != n) throw std::logic_error("a dispatch channel of another size is alive");
        return set;
    }
    std::shared_ptr<SubscriberSet> set = std::make_shared<SubscriberSet>(n, subscriberOwner());
    live = set;
    liveSize = n;
    return set;
}

void* subscriberOwner()
{
    static int tag = 0;
    return &tag;
}

std::vector<PointerEntry> pointerEntries(int n, void* owner)
{
    std::vector<PointerEntry> entries;
    for (int i = 0; i < n; ++i) entries.push_back({i % 2 == 0 ? &dispatchBodyA : &dispatchBodyB, owner});
    return entries;
}

FunctionEntries functionEntries(int n, void* owner)
{
    FunctionEntries entries;
    for (int i = 0; i < n; ++i) {
        if (i % 2 == 0) {
            entries.emplace_back(SlotA{owner});
        } else {
            entries.emplace_back(SlotB{owner});
        }
    }
    return entries;
}
