// The channel's walks against the walk they replaced, under random handlers:
// every send of a seed's script goes once through the channel's code (this
// executable's notify(), the loaded plug-in's own copy of notify(), or the
// path-checked walk at any size) and once through the reference, and the two
// call logs and the maps left must be the same. Under AddressSanitizer a walk
// that reads a freed node of the map fails here even when the logs agree.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PluginLibrary.h"
#include "framework/messages.h"
#include "framework/notifier.h"

namespace {

// A channel the plug-in instantiates and exports but never subscribes to.
using Message = messageFelkanHierarc;
using Channel = Felkan::notifier<Message>;
const char* const pluginNotifySymbol =
    "_ZN6Felkan8notifierI20messageFelkanHierarcE6notifyERKS1_PNS_8paramMsgEPv";
// notify() as the Itanium C++ ABI passes it: the object first, then the arguments.
using NotifyFunction = void (*)(Channel*, const Message&, Felkan::paramMsg*, void*);

Channel& channel()
{
    return *Channel::instance();
}

int owners[3];
void* ownerOf(int i)
{
    return i < 0 ? nullptr : &owners[i];
}

// How a send goes: the reference walk, or one of the channel's walks.
enum class Send { reference, notify, pluginNotify, pathWalk };

class Actor;

// One run of a seed's script: the handlers' random choices and what they did.
struct Run {
    explicit Run(unsigned seed, bool reference_, NotifyFunction plugin)
        : random(seed), reference(reference_), pluginNotify(plugin)
    {
    }
    std::mt19937 random;
    const bool reference;
    const NotifyFunction pluginNotify;
    std::vector<int> log;  // each handler call's slot; each send as -1 - its depth
    int depth = 0;
    long calls = 0;

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
};
Run* run = nullptr;

// Subscribers live in fixed slots, so that a slot's address, and with it the
// order of the map, is the same in both runs of a seed. There are enough for
// channels well past the size from which notify() walks along the path.
constexpr int pathFrom = static_cast<int>(Felkan::detail::walk_along_path_from);
constexpr int slotCount = 2 * pathFrom + 64;
class Actor : public Felkan::subscriber<Message> {
public:
    Actor(void* owner_, int slot_) : Felkan::subscriber<Message>(owner_), slot(slot_) {}
    void on_notify(const Message&, Felkan::paramMsg*) override;
    const int slot;
};
struct alignas(Actor) Slot {
    unsigned char bytes[sizeof(Actor)];
};
Slot slots[slotCount];
bool alive[slotCount];

Actor* actorAt(int i)
{
    return std::launder(reinterpret_cast<Actor*>(slots[i].bytes));
}
void make(int i, void* owner)
{
    new (slots[i].bytes) Actor(owner, i);
    alive[i] = true;
}
void destroy(int i)
{
    alive[i] = false;
    actorAt(i)->~Actor();
}

struct HandlerError {};

void send(Send how, void* owner)
{
    run->log.push_back(-1 - run->depth);
    ++run->depth;
    switch (how) {
        case Send::reference: {
            // notify() as it was: a descent from the root after every call, then the erase pass.
            Channel::subscriber_map_type& map = channel().get_subscriber_map();
            auto it = map.begin();
            while (it != map.end()) {
                Felkan::subscriber<Message>* s = it->first;
                if (it->second && s != nullptr && (owner == nullptr || s->owner == owner)) {
                    try {
                        s->on_notify(Message(), nullptr);
                    } catch (const HandlerError&) {
                    }
                    it = map.upper_bound(s);
                } else {
                    ++it;
                }
            }
            channel().cull_unregistered_subscribers();
            break;
        }
        case Send::notify:
            channel().notify(Message(), nullptr, owner);
            break;
        case Send::pluginNotify:
            run->pluginNotify(&channel(), Message(), nullptr, owner);
            break;
        case Send::pathWalk:
            Felkan::detail::walk_along_path(channel().get_subscriber_map(), owner,
                                            [](Felkan::subscriber<Message>* s) {
                                                try {
                                                    s->on_notify(Message(), nullptr);
                                                } catch (const HandlerError&) {
                                                }
                                            });
            channel().cull_unregistered_subscribers();
            break;
    }
    --run->depth;
}

// A send of the script: the channel's way drawn in both runs, the reference
// taking its place in the reference run.
void sendDrawn()
{
    const Send drawn = static_cast<Send>(1 + run->below(3));
    void* owner = ownerOf(run->below(4) - 1);
    send(run->reference ? Send::reference : drawn, owner);
}

void Actor::on_notify(const Message&, Felkan::paramMsg*)
{
    Run& r = *run;
    r.log.push_back(slot);
    ++r.calls;
    const int self = slot;
    const int size = std::max(1, static_cast<int>(channel().get_subscriber_map().size()));
    const int actions = std::max(0, r.below(8) - 4);  // none in five calls of eight
    for (int a = 0; a < actions; ++a) {
        // Sends and erase passes a few times a walk, whatever its size.
        if (r.below(size) < 3) {
            switch (r.below(4)) {
                case 0:
                    if (r.depth < 3) sendDrawn();
                    break;
                case 1:
                    channel().cull_unregistered_subscribers();
                    break;
                case 2:  // frees the entry the walk came from
                    channel().unregister_subscriber(actorAt(self));
                    channel().cull_unregistered_subscribers();
                    break;
                case 3:  // and registers a neighbour, whose node may get the freed memory at the same place
                    channel().unregister_subscriber(actorAt(self));
                    channel().cull_unregistered_subscribers();
                    for (const int next : {self + 1, self - 1}) {
                        if (next < 0 || next >= slotCount || alive[next]) continue;
                        make(next, ownerOf(r.below(3)));
                        break;
                    }
                    break;
            }
            continue;
        }
        const int other = r.below(slotCount);
        switch (r.below(8)) {
            case 0:
                channel().unregister_subscriber(actorAt(self));
                break;
            case 1:
                if (alive[other]) channel().unregister_subscriber(actorAt(other));
                break;
            case 2:
                if (alive[other] && other != self) destroy(other);
                break;
            case 3:  // a slot whose subscriber is gone may still have its entry: this takes it over
            case 4:
                if (!alive[other]) make(other, ownerOf(r.below(3)));
                break;
            case 5:
                if (alive[other]) channel().register_subscriber(actorAt(other));
                break;
            case 6:
                throw HandlerError();
            case 7:  // a nested send may have destroyed it already
                if (alive[self]) destroy(self);
                return;  // nothing of this object is touched after
        }
    }
}

// The map as it stands: each entry's slot, and whether it is active.
std::vector<std::pair<long, bool>> entries()
{
    std::vector<std::pair<long, bool>> found;
    for (const auto& entry : channel().get_subscriber_map())
        found.emplace_back(static_cast<long>((reinterpret_cast<std::uintptr_t>(entry.first) -
                                              reinterpret_cast<std::uintptr_t>(slots)) /
                                             sizeof(Slot)),
                           entry.second);
    return found;
}

struct Outcome {
    std::vector<int> log;
    std::vector<std::pair<long, bool>> left;
    long calls = 0;
    int subscribers = 0;  // at the first send
};

// One seed's script: subscribers on a random set of slots in a random order of
// registration (so a random tree), some withdrawn, then two sends.
Outcome play(unsigned seed, bool reference, NotifyFunction plugin)
{
    Run r(seed, reference, plugin);
    run = &r;
    std::vector<int> order(slotCount);
    for (int i = 0; i < slotCount; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), r.random);
    // Small channels, channels about the size where notify() changes walks, and larger ones.
    const int sizes[][2] = {
        {1, 8}, {pathFrom * 3 / 4, pathFrom * 5 / 4}, {pathFrom * 5 / 4, pathFrom * 3 / 2}};
    const auto& range = sizes[r.below(3)];
    const int subscribers = range[0] + r.below(range[1] - range[0] + 1);
    for (int i = 0; i < subscribers; ++i) make(order[i], ownerOf(r.below(3)));
    for (int i = 0; i < subscribers; ++i)
        if (r.below(10) == 0) channel().unregister_subscriber(actorAt(order[i]));
    for (int message = 0; message < 2; ++message) sendDrawn();
    Outcome outcome{std::move(r.log), entries(), r.calls, subscribers};

    for (int i = 0; i < slotCount; ++i)
        if (alive[i]) destroy(i);
    channel().cull_unregistered_subscribers();
    run = nullptr;
    return outcome;
}

std::string firstDifference(const std::vector<int>& got, const std::vector<int>& expected)
{
    const auto at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    const long i = at.first - got.begin();
    std::ostringstream text;
    text << "the logs part at entry " << i << " of " << got.size() << " and " << expected.size() << ": "
         << (at.first == got.end() ? std::string("end") : std::to_string(*at.first)) << " against "
         << (at.second == expected.end() ? std::string("end") : std::to_string(*at.second))
         << " (a slot, or -1 - depth for a send)";
    return text.str();
}

TEST(ChannelWalk, EveryWalkOfTheChannelCallsWhatTheReferenceWalkCallsUnderRandomHandlers)
{
    const PluginLibrary library;
    void* const pluginCopy = library.symbol(pluginNotifySymbol);
    ASSERT_NE(pluginCopy, nullptr) << pluginNotifySymbol;
    ASSERT_NE(pluginCopy, dlsym(RTLD_DEFAULT, pluginNotifySymbol))
        << "dlsym found this executable's notify(), not the plug-in's";
    const auto plugin = reinterpret_cast<NotifyFunction>(pluginCopy);
    ASSERT_TRUE(channel().get_subscriber_map().empty());

    constexpr unsigned seeds = 4000;
    long calls = 0, pathSized = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        const Outcome expected = play(seed, true, plugin);
        const Outcome got = play(seed, false, plugin);
        ASSERT_EQ(got.log, expected.log) << "seed " << seed << ": " << firstDifference(got.log, expected.log);
        ASSERT_EQ(got.left, expected.left) << "seed " << seed << ": the maps left differ";
        ASSERT_TRUE(channel().get_subscriber_map().empty()) << "seed " << seed;
        calls += got.calls;
        if (got.subscribers >= pathFrom) ++pathSized;
    }
    // The scripts must reach both of notify()'s walks.
    EXPECT_GT(pathSized, seeds / 4) << "seeds whose notify() starts on the path walk";
    EXPECT_LT(pathSized, seeds * 3 / 4) << "seeds whose notify() starts on the path walk";
    std::cout << seeds << " seeds, " << calls << " handler calls through the channel's walks" << std::endl;
}

}  // namespace
