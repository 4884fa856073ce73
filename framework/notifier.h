// Typed notification channels shared by the host and every plug-in.
#ifndef FELKAN_NOTIFIER_H
#define FELKAN_NOTIFIER_H

#include <cxxabi.h>  // abi::__forced_unwind
#include <cstddef>   // std::size_t
#include <map>

#include "framework/map_path.h"
#include "host/felkanMutex.h"

namespace Felkan {

class paramMsg;
template <class T>
class subscriber;

namespace detail {

// Per-module note that process exit has begun tearing down the channel of T.
// Hidden, so that it adds no exported object: each module arms its own copy
// when it first constructs a subscriber of T, after the channel exists, so the
// watch fires before the channel's destructor runs, and a subscriber destroyed
// later leaves the channel alone instead of reading a destroyed map.
//
// The trade: between the watch firing and the channel's destructor, the channel
// still lives, but a subscriber of this module destroyed then does not withdraw.
// Only a static destroyed in that span can do so: one the host made after its
// own first use of the channel and before this module's first subscriber (for a
// plug-in, before StartPlugin). If such a static deletes the plug-in at exit and
// then sends on that channel, the send reaches the deleted handlers. Safe are:
// deleting the plug-in before exit begins; from a static made after StartPlugin
// (destroyed before the watch fires: the handlers withdraw); from a static made
// before the host's first use of the channel (destroyed after the channel); and
// from any static that sends nothing after the deletion.
template <class T>
struct __attribute__((visibility("hidden"))) channel_exit {
    static inline bool closing = false;
    struct watch {
        ~watch() { closing = true; }
    };
    static void arm() { static watch armed; }
};

// Whether notify() calls the subscriber of this entry.
template <class Entry>
bool is_wanted(const Entry& entry, void* owner)
{
    return entry.second && entry.first != nullptr && (owner == nullptr || entry.first->owner == owner);
}

// The walk of notify(): each wanted entry in key order, call(subscriber) on it.
// A handler may withdraw, destroy or register subscribers, send a nested
// message whose erase pass frees the very entry it was called from, or run the
// erase pass itself; and the nested send may run in the host's own copy of the
// channel code. So after each call the walk goes on from the first entry above
// the called one's key, as the map now stands.
//
// This one finds that entry by a descent from the root after every call.
template <class Map, class Call>
void walk_refinding(Map& map, void* owner, Call call)
{
    typename Map::iterator it = map.begin();
    while (it != map.end()) {
        if (is_wanted(*it, owner)) {
            typename Map::key_type s = it->first;
            call(s);
            it = map.upper_bound(s);
        } else {
            ++it;
        }
    }
}

#ifdef FELKAN_MAP_PATH
// This one keeps the path from the root to its entry (map_path, which reads the
// nodes of libstdc++'s red-black tree: _Rb_tree_node_base's parent, left and
// right links) and, after each call, checks top-down that the path still leads
// to the called entry: then the next entry is one step on, and the check cost a
// read of each node of the path, none depending on another. Otherwise it
// descends from the root as above. The path is at most 128 pointers on the
// stack; nothing is allocated.
template <class Map, class Call>
void walk_along_path(Map& map, void* owner, Call call)
{
    map_path<Map> path(map);
    while (!path.at_end()) {
        const typename Map::iterator it = path.entry();
        if (is_wanted(*it, owner)) {
            typename Map::key_type s = it->first;
            call(s);
            if (!path.leads_to(s)) {
                path.seek_above(s);
                continue;
            }
        }
        path.advance();
    }
}

// Channels of this many entries or more are walked along the path; below it
// the descent from the root costs less than keeping and checking the path. The
// path's check runs more instructions than the descent at every size, but its
// reads do not wait on one another: bench/dispatch_advance_bench.cpp times
// notify() about 7 % slower on the path at 64 and 128 entries, even to 20 %
// faster at 256, and 10 to 20 % faster at 1024 and 4096.
constexpr std::size_t walk_along_path_from = 256;
#endif

// The walk notify() takes: along the path in channels of walk_along_path_from
// entries or more, where the path can be kept; else the re-finding walk.
template <class Map, class Call>
void walk(Map& map, void* owner, Call call)
{
#ifdef FELKAN_MAP_PATH
    if (map.size() >= walk_along_path_from) {
        walk_along_path(map, owner, call);
        return;
    }
#endif
    walk_refinding(map, owner, call);
}

}  // namespace detail

// The one channel of message type T in the process.
//
// Guarantees:
// - handlers run synchronously, in ascending order of subscriber address;
// - notify() with a non-null owner reaches only the subscribers of that owner,
//   with a null owner every active subscriber;
// - an exception leaving a handler is dropped, and the walk goes on;
// - unregistering only marks an entry; entries go at the erase pass that ends
//   notify(), or at cull_unregistered_subscribers();
// - a notify() or erase pass run from inside a handler leaves the outer walk
//   valid: after every handler call the walk goes on from the first entry
//   above the called one's key, as the map then stands.
// No operation takes `lock`: callers that share a channel between threads hold
// it themselves, through get_lock().
template <class T>
class notifier {
public:
    typedef std::map<subscriber<T>*, bool> subscriber_map_type;

    static notifier* instance()
    {
        static notifier t_;
        return &t_;
    }

    notifier();
    ~notifier();
    notifier(const notifier&) = delete;
    notifier& operator=(const notifier&) = delete;

    void register_subscriber(subscriber<T>* s)
    {
        if (s == nullptr) return;
        typename subscriber_map_type::iterator it = subscriber_map.find(s);
        if (it != subscriber_map.end()) {
            it->second = true;
            return;
        }
        subscriber_map.insert(typename subscriber_map_type::value_type(s, true));
    }

    void unregister_subscriber(subscriber<T>* s)
    {
        if (s == nullptr) return;
        typename subscriber_map_type::iterator it = subscriber_map.find(s);
        if (it != subscriber_map.end()) it->second = false;
    }

    void notify(const T& msg, paramMsg* param, void* owner)
    {
        if (subscriber_map.empty()) return;
        detail::walk(subscriber_map, owner, [&msg, param](subscriber<T>* s) { call(s, msg, param); });
        cull_unregistered_subscribers();
    }

    static void notify_subscriber(subscriber<T>* s, const T& msg, paramMsg* param)
    {
        if (s == nullptr) return;
        call(s, msg, param);
    }

    void cull_unregistered_subscribers()
    {
        // One pass: erase() hands back the entry after the removed one, so no
        // entry is visited twice and no active entry is touched. Once the
        // active entries passed are all the map holds, nothing is left to
        // remove: the pass stops there, without the step past the last entry.
        typename subscriber_map_type::iterator it = subscriber_map.begin();
        std::size_t kept = 0;
        while (it != subscriber_map.end()) {
            if (it->second) {
                if (++kept == subscriber_map.size()) break;
                ++it;
            } else {
                it = subscriber_map.erase(it);
            }
        }
    }

    int get_nb_subscriber() { return static_cast<int>(subscriber_map.size()); }

    felkanMutex& get_lock() { return lock; }
    const felkanMutex& get_lock() const { return lock; }

    subscriber_map_type& get_subscriber_map() { return subscriber_map; }
    const subscriber_map_type& get_subscriber_map() const { return subscriber_map; }

private:
    // The unwinding of pthread_exit or a thread cancellation carries no C++
    // object, so the runtime binds the reference of its catch clause to null by
    // design; the undefined-behaviour checks are left out of this function alone.
    __attribute__((no_sanitize("undefined"))) static void call(subscriber<T>* s, const T& msg,
                                                               paramMsg* param)
    {
        try {
            s->on_notify(msg, param);
        } catch (abi::__forced_unwind&) {
            throw;  // thread cancellation must unwind, or the process aborts
        } catch (...) {
        }
    }

    felkanMutex lock;
    subscriber_map_type subscriber_map;
};

// Defined out of the class, so that an explicit instantiation carries them too.
template <class T>
notifier<T>::notifier() = default;
template <class T>
notifier<T>::~notifier() = default;

// Base of every subscriber: joins the channel of T on construction and leaves
// it on destruction.
template <class T>
class subscriber {
public:
    explicit subscriber(void* owner_) : owner(owner_)
    {
        notifier<T>::instance()->register_subscriber(this);
        detail::channel_exit<T>::arm();
    }

    virtual ~subscriber()
    {
        // A subscriber outliving its channel at process exit has nothing to leave.
        if (detail::channel_exit<T>::closing) return;
        notifier<T>::instance()->unregister_subscriber(this);
    }

    virtual void on_notify(const T& msg, paramMsg* param) = 0;

    void* owner;

    // A copy would never be registered, and its destructor would withdraw the
    // original's entry.
    subscriber(const subscriber&) = delete;
    subscriber& operator=(const subscriber&) = delete;
};

}  // namespace Felkan

#endif
