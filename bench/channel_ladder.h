// The channel's walk built up one guarantee at a time, over its own map, to
// price each guarantee: map order, flag and owner tests, exception isolation,
// the re-find by key after each call, and finally notify() itself, which adds
// the erase pass. The walk one rung below the re-find is the bound of what any
// advance without the re-find could save.
#ifndef PEMLO_BENCH_CHANNEL_LADDER_H
#define PEMLO_BENCH_CHANNEL_LADDER_H

#include <cxxabi.h>  // abi::__forced_unwind
#include <cstddef>

#include "framework/notifier.h"

namespace ladder {

// Step 1: the ordered map walked in key order, every entry called.
template <class T>
void mapWalk(Felkan::notifier<T>& channel, const T& msg, Felkan::paramMsg* param)
{
    auto& map = channel.get_subscriber_map();
    for (auto it = map.begin(); it != map.end(); ++it) it->first->on_notify(msg, param);
}

// Step 2: plus the active flag, the null key and the owner filter.
template <class T>
void filteredWalk(Felkan::notifier<T>& channel, const T& msg, Felkan::paramMsg* param, void* owner)
{
    auto& map = channel.get_subscriber_map();
    for (auto it = map.begin(); it != map.end(); ++it) {
        Felkan::subscriber<T>* s = it->first;
        if (it->second && s != nullptr && (owner == nullptr || s->owner == owner)) s->on_notify(msg, param);
    }
}

template <class T>
void isolatedCall(Felkan::subscriber<T>* s, const T& msg, Felkan::paramMsg* param)
{
    try {
        s->on_notify(msg, param);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
    }
}

// Step 3: plus each call wrapped so that an exception stops at it.
template <class T>
void isolatedWalk(Felkan::notifier<T>& channel, const T& msg, Felkan::paramMsg* param, void* owner)
{
    auto& map = channel.get_subscriber_map();
    for (auto it = map.begin(); it != map.end(); ++it) {
        Felkan::subscriber<T>* s = it->first;
        if (it->second && s != nullptr && (owner == nullptr || s->owner == owner))
            isolatedCall(s, msg, param);
    }
}

// Step 4: plus the re-find by key after each call, which keeps the walk valid
// when a handler runs an erase pass of its own.
template <class T>
void refindWalk(Felkan::notifier<T>& channel, const T& msg, Felkan::paramMsg* param, void* owner)
{
    auto& map = channel.get_subscriber_map();
    auto it = map.begin();
    while (it != map.end()) {
        Felkan::subscriber<T>* s = it->first;
        if (it->second && s != nullptr && (owner == nullptr || s->owner == owner)) {
            isolatedCall(s, msg, param);
            it = map.upper_bound(s);
        } else {
            ++it;
        }
    }
}

// The erase pass as first written, the peer the channel's single pass is priced
// against: after each removal it starts again from the first entry, so n
// inactive entries cost n walks from the start. It leaves the same map as the
// channel's pass (tests/notifier_test.cpp holds the two equal).
template <class Map>
void restartingErasePass(Map& map)
{
    typename Map::iterator it = map.begin();
    while (it != map.end()) {
        if (it->second) {
            ++it;
        } else {
            map.erase(it);
            it = map.begin();
        }
    }
}

}  // namespace ladder

#endif
