// The typed channel: call order, owner filter, deferred removal, and a walk that
// survives whatever a handler does to its own channel.
#include <gtest/gtest.h>

#include <pthread.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "framework/messages.h"  // Felkan::paramMsg
#include "framework/notifier.h"
#include "tests/support/RestartingErasePass.h"

// Each test declares its own message type, so that every test gets a channel of
// its own and nothing registered by one test shows in another.

namespace {

// Owners are told apart by address alone. No subscriber is ever given ownerC, which stands for an
// owner nobody has.
int ownerA = 0;
int ownerB = 0;
int ownerC = 0;

// A record the handlers write into one after the other.
struct Tally : Felkan::paramMsg {
    int value = 0;
};

// A subscriber that logs each call and then runs its action, if it has one.
template <class M>
class Spy : public Felkan::subscriber<M> {
public:
    // The base constructor registers the subscriber, so a Spy is active as soon as it exists. The
    // log is held by reference and must be declared before the spies that write to it.
    Spy(void* owner_, std::vector<const void*>& log) : Felkan::subscriber<M>(owner_), calls(log) {}

    void on_notify(const M&, Felkan::paramMsg* param) override
    {
        // Logged before the action runs, so a call still shows when the action throws, destroys
        // this subscriber or ends the thread.
        calls.push_back(this);
        // A copy, so that an action that destroys this subscriber does not
        // destroy the function it is running in; nothing of this is touched after.
        std::function<void(Felkan::paramMsg*)> act = action;
        // Calling an empty std::function would throw, so a Spy without an action stops at logging.
        if (act) act(param);
    }

    std::vector<const void*>& calls;
    // Settable after construction, because many actions refer to other subscribers that have to
    // exist first.
    std::function<void(Felkan::paramMsg*)> action;
};

template <class M>
Felkan::notifier<M>& channel()
{
    return *Felkan::notifier<M>::instance();
}

// Whether the channel of M holds an entry for `s`, and whether it is active.
template <class M>
std::optional<bool> entryOf(const Felkan::subscriber<M>* s)
{
    const auto& map = channel<M>().get_subscriber_map();
    // find() and not operator[], which would insert the entry being asked about. The result has
    // three states: nullopt for no entry, false for an inactive one and true for an active one.
    auto it = map.find(const_cast<Felkan::subscriber<M>*>(s));
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// Gives the order in which a channel is expected to call these subscribers. std::less is used
// because a plain < between pointers to unrelated objects has no specified order.
std::vector<const void*> byAddress(std::vector<const void*> subscribers)
{
    std::sort(subscribers.begin(), subscribers.end(), std::less<const void*>());
    return subscribers;
}

// Covers both kinds of owner argument on a channel without entries: nobody may write to the record
// and no entry may appear.
TEST(Notifier, EmptyChannelCallsNothingAndStaysEmpty)
{
    struct M {};
    Tally record;
    channel<M>().notify(M(), &record, nullptr);
    channel<M>().notify(M(), &record, &ownerA);
    channel<M>().cull_unregistered_subscribers();
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 0);
    EXPECT_EQ(record.value, 0);
}

TEST(Notifier, ChannelIsLockThenMap)
{
    // The host shares the channel object's layout.
    struct M {};
    using Channel = Felkan::notifier<M>;
    Channel* ch = Channel::instance();
    EXPECT_EQ(ch, Channel::instance());
    const char* base = reinterpret_cast<const char*>(ch);
    const std::size_t mapAlign = alignof(Channel::subscriber_map_type);
    // Rounds the lock's size up to the map's alignment. With an alignment of 8, a lock of 40 bytes
    // gives (40 + 7) / 8 * 8 = 40, and one of 41 bytes gives 48.
    const std::size_t mapOffset = (sizeof(felkanMutex) + mapAlign - 1) / mapAlign * mapAlign;
    EXPECT_EQ(reinterpret_cast<const char*>(&ch->get_lock()), base);
    EXPECT_EQ(reinterpret_cast<const char*>(&ch->get_subscriber_map()), base + mapOffset);
    // Together with the lock at offset 0, the exact size rules out a virtual table pointer, a
    // further member or trailing padding.
    EXPECT_EQ(sizeof(Channel), mapOffset + sizeof(Channel::subscriber_map_type));
    const Channel& constCh = *ch;
    EXPECT_EQ(&constCh.get_lock(), &ch->get_lock());
    EXPECT_EQ(&constCh.get_subscriber_map(), &ch->get_subscriber_map());
}

TEST(Notifier, HandlersRunInAscendingAddressOrderNotRegistrationOrder)
{
    struct M {};
    std::vector<const void*> calls;
    std::array<std::optional<Spy<M>>, 5> slots;  // addresses ascend with the index
    // Registers in a scrambled order, so call order by address and call order by registration give
    // different results.
    for (int i : {2, 4, 0, 3, 1}) slots[i].emplace(nullptr, calls);
    std::vector<const void*> all;
    for (auto& s : slots) all.push_back(&*s);
    // Each handler sees what the lower ones wrote: the digits come out in call order.
    for (int i = 0; i < 5; ++i) {
        slots[i]->action = [i](Felkan::paramMsg* p) {
            Tally* t = static_cast<Tally*>(p);
            // Appends one digit per call: 0 becomes 1, then 12, 123, 1234 and 12345. Any other
            // call order ends in a different number.
            t->value = t->value * 10 + (i + 1);
        };
    }

    Tally record;
    channel<M>().notify(M(), &record, nullptr);
    EXPECT_EQ(calls, byAddress(all));
    EXPECT_EQ(record.value, 12345);
}

TEST(Notifier, OwnerFilterReachesOnlyThatOwnersActiveSubscribers)
{
    struct M {};
    std::vector<const void*> calls;
    Spy<M> anyone(nullptr, calls);
    Spy<M> a1(&ownerA, calls);
    Spy<M> a2(&ownerA, calls);
    Spy<M> b(&ownerB, calls);
    Spy<M> aGone(&ownerA, calls);
    // The object stays alive but inactive, so a call to it would show up in the log as a wrong
    // entry and not as a crash.
    channel<M>().unregister_subscriber(&aGone);

    struct Case {
        const char* name;
        void* owner;
        std::vector<const void*> expected;
    };
    const Case cases[] = {
        {"null owner reaches every active subscriber", nullptr, {&anyone, &a1, &a2, &b}},
        {"owner A reaches A's active subscribers only", &ownerA, {&a1, &a2}},
        {"owner B reaches B's subscriber only", &ownerB, {&b}},
        {"an owner nobody has reaches none, not even null-owner ones", &ownerC, {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        // Registering puts the entry back after the previous notify erased it, and unregistering
        // marks it inactive. Every case thus starts with one inactive entry of owner A, also the
        // cases that filter for other owners.
        channel<M>().register_subscriber(&aGone);  // each notify erases it again
        channel<M>().unregister_subscriber(&aGone);
        channel<M>().notify(M(), nullptr, c.owner);
        EXPECT_EQ(calls, byAddress(c.expected)) << c.name;
        // The erase pass after a filtered notify clears the inactive entries of every owner.
        EXPECT_EQ(entryOf<M>(&aGone), std::nullopt) << c.name;
        // The four active entries remain, including those the owner filter skipped: being passed
        // over must not get a subscriber erased.
        EXPECT_EQ(channel<M>().get_nb_subscriber(), 4) << c.name;
    }
}

TEST(Notifier, UnregisterOnlyMarksUntilTheErasePass)
{
    struct M {};
    std::vector<const void*> calls;
    Spy<M> kept1(nullptr, calls);
    Spy<M> gone1(nullptr, calls);
    Spy<M> kept2(nullptr, calls);
    Spy<M> gone2(nullptr, calls);
    channel<M>().unregister_subscriber(&gone1);
    channel<M>().unregister_subscriber(&gone2);
    // The count includes inactive entries, so it is still 4 with two of them marked.
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 4);
    EXPECT_EQ(entryOf<M>(&gone1), std::optional<bool>(false));

    // The walk passes over the two marked entries, and the erase pass at its end removes them,
    // which brings the count from 4 to 2.
    channel<M>().notify(M(), nullptr, nullptr);
    EXPECT_EQ(calls, byAddress({&kept1, &kept2}));
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 2);
    EXPECT_EQ(entryOf<M>(&gone1), std::nullopt);
    EXPECT_EQ(entryOf<M>(&kept1), std::optional<bool>(true));

    // The erase pass on its own calls nobody.
    channel<M>().unregister_subscriber(&kept1);
    // Emptied first, so that any call found below can come only from the erase pass.
    calls.clear();
    channel<M>().cull_unregistered_subscribers();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 1);
    EXPECT_EQ(entryOf<M>(&kept2), std::optional<bool>(true));
}

// Runs the channel's erase pass and the reference pass from the support header on equal random
// maps and compares what is left. It also checks that surviving entries stay where they are in
// memory.
TEST(Notifier, ErasePassLeavesWhatTheRestartingPassLeavesAndMovesNoActiveEntry)
{
    struct M {};
    using Map = Felkan::notifier<M>::subscriber_map_type;
    // The pass never reads through a key, so the keys need not be subscribers.
    static char keys[400];
    // A fixed seed makes every run build the same maps, so a failing round can be repeated.
    std::mt19937 random(20261221);
    for (int round = 0; round < 200; ++round) {
        Map& map = channel<M>().get_subscriber_map();
        map.clear();
        // The number of insertions, 0 to 399; keys may repeat, so the map can end up smaller.
        const int size = static_cast<int>(random() % 400);
        const unsigned activeShare = random() % 5;  // 0: none active ... 4: three in four
        for (int i = 0; i < size; ++i) {
            // The draw is 0 to 3, so a share of 0 leaves every entry inactive, 1 makes about one
            // in four active, and 4 makes all of them active.
            map[reinterpret_cast<Felkan::subscriber<M>*>(keys + random() % 400)] = random() % 4 < activeShare;
        }
        // The reference pass works on a copy, so the channel's own map is still untouched when its
        // pass runs.
        Map expected = map;
        restartingErasePass(expected);
        // Holds the addresses of the flags inside the map and not their values. If the same
        // addresses come back in the same order, the pass neither moved nor recreated an active
        // entry.
        std::vector<const bool*> activeFlags;
        for (const auto& entry : map) {
            if (entry.second) activeFlags.push_back(&entry.second);
        }

        channel<M>().cull_unregistered_subscribers();
        EXPECT_EQ(map, expected) << "round " << round;
        EXPECT_EQ(channel<M>().get_nb_subscriber(), static_cast<int>(expected.size())) << "round " << round;
        std::vector<const bool*> kept;
        for (const auto& entry : map) kept.push_back(&entry.second);
        EXPECT_EQ(kept, activeFlags) << "round " << round << ": an active entry moved";
    }
    // The keys are not real subscribers, so none may stay behind where a notify could call through
    // it.
    channel<M>().get_subscriber_map().clear();
}

TEST(Notifier, RegisteringAgainKeepsOneEntryAndRevivesAnInactiveOne)
{
    struct M {};
    std::vector<const void*> calls;
    Spy<M> s(nullptr, calls);
    // The constructor has already registered s, so this is the second registration and must not
    // add an entry.
    channel<M>().register_subscriber(&s);
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 1);

    channel<M>().unregister_subscriber(&s);
    // Comes before any erase pass, so the inactive entry is still there and is switched back to
    // active. The pass further down must then leave it alone.
    channel<M>().register_subscriber(&s);
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 1);
    EXPECT_EQ(entryOf<M>(&s), std::optional<bool>(true));
    channel<M>().cull_unregistered_subscribers();
    EXPECT_EQ(entryOf<M>(&s), std::optional<bool>(true));
    channel<M>().notify(M(), nullptr, nullptr);
    EXPECT_EQ(calls, std::vector<const void*>{&s});
}

TEST(Notifier, NewSubscriberAtADestroyedOnesAddressTakesOverItsEntry)
{
    struct M {};
    std::vector<const void*> calls;
    std::optional<Spy<M>> slot;
    slot.emplace(nullptr, calls);
    const void* address = &*slot;
    slot.reset();  // inactive, waiting for the erase pass
    // The optional constructs the new object in the same storage, so it gets the address whose
    // entry is still waiting to be erased.
    slot.emplace(&ownerA, calls);
    ASSERT_EQ(&*slot, address);
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 1);
    // Would remove the new subscriber if registering had left the old inactive mark in place.
    channel<M>().cull_unregistered_subscribers();
    EXPECT_EQ(entryOf<M>(&*slot), std::optional<bool>(true));
    channel<M>().notify(M(), nullptr, &ownerA);
    EXPECT_EQ(calls, std::vector<const void*>{address});
}

TEST(Notifier, UnregisteringNullUnknownOrTwiceChangesNothing)
{
    struct M {};
    std::vector<const void*> calls;
    Spy<M> known(nullptr, calls);
    Spy<M> unknown(nullptr, calls);
    // Makes a live subscriber without an entry: the constructor registered it, so it has to be
    // unregistered and then erased.
    channel<M>().unregister_subscriber(&unknown);
    channel<M>().cull_unregistered_subscribers();
    ASSERT_EQ(entryOf<M>(&unknown), std::nullopt);

    // Neither null call may create an entry, which is why the count below stays at 1 for known
    // alone.
    channel<M>().register_subscriber(nullptr);
    channel<M>().unregister_subscriber(nullptr);
    channel<M>().unregister_subscriber(&unknown);  // must not create an entry
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 1);
    EXPECT_EQ(entryOf<M>(&unknown), std::nullopt);

    channel<M>().unregister_subscriber(&known);
    // The second call finds the entry already inactive; it must neither erase it nor switch it
    // back on.
    channel<M>().unregister_subscriber(&known);
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 1);
    EXPECT_EQ(entryOf<M>(&known), std::optional<bool>(false));
}

TEST(Notifier, NullKeyPlacedByACallerIsSkipped)
{
    struct M {};
    std::vector<const void*> calls;
    Spy<M> s(nullptr, calls);
    // Written straight into the map, bypassing register_subscriber, which does not add null.
    channel<M>().get_subscriber_map()[nullptr] = true;
    channel<M>().notify(M(), nullptr, nullptr);
    // The filter has to skip the null key before reading an owner through it. s has a null owner
    // and is not called here, so the log keeps the single call from the first notify.
    channel<M>().notify(M(), nullptr, &ownerA);
    EXPECT_EQ(calls, std::vector<const void*>{&s});
    channel<M>().get_subscriber_map().erase(nullptr);
}

struct NonStandardError {};

// Puts the thrower between two ordinary handlers, so that both the call before it and the call
// after it are checked for each kind of exception.
TEST(Notifier, ThrowingHandlerDoesNotStopTheOthers)
{
    struct Case {
        const char* name;
        std::function<void()> raise;
    };
    const Case cases[] = {
        {"std::runtime_error", [] { throw std::runtime_error("handler failed"); }},
        {"std::out_of_range", [] { std::vector<int>().at(0); }},
        {"int", [] { throw 7; }},
        {"a class outside std", [] { throw NonStandardError(); }},
    };
    struct M {};
    std::vector<const void*> calls;
    std::array<std::optional<Spy<M>>, 3> slots;
    for (auto& s : slots) s.emplace(nullptr, calls);
    for (const Case& c : cases) {
        slots[0]->action = [](Felkan::paramMsg* p) { static_cast<Tally*>(p)->value = 1; };
        slots[1]->action = [&c](Felkan::paramMsg* p) {
            // Writes before throwing. The record goes 1, then 10, then 15, so 15 shows that the
            // write survived and that the third handler still ran.
            static_cast<Tally*>(p)->value *= 10;
            c.raise();
        };
        slots[2]->action = [](Felkan::paramMsg* p) { static_cast<Tally*>(p)->value += 5; };
        calls.clear();
        Tally record;
        channel<M>().notify(M(), &record, nullptr);
        EXPECT_EQ(calls, (std::vector<const void*>{&*slots[0], &*slots[1], &*slots[2]})) << c.name;
        EXPECT_EQ(record.value, 15) << c.name << ": the record keeps what the thrower wrote";
        // Throwing must not cost a subscriber its registration.
        EXPECT_EQ(entryOf<M>(&*slots[1]), std::optional<bool>(true)) << c.name;

        record.value = 2;
        // The direct call has to contain the exception as well: nothing may escape into the test,
        // and the record goes from 2 to 20.
        Felkan::notifier<M>::notify_subscriber(&*slots[1], M(), &record);
        EXPECT_EQ(record.value, 20) << c.name;
    }
}

TEST(Notifier, UnregisterDuringDispatchSkipsLaterEntry)
{
    struct M {};
    std::vector<const void*> calls;
    std::array<std::optional<Spy<M>>, 4> slots;
    for (auto& s : slots) s.emplace(nullptr, calls);
    // Stays at -1 if the third handler never runs, which no real count could match.
    int countSeenDuringWalk = -1;
    // The second unregisters the first (already called) and the last (not yet).
    slots[1]->action = [&](Felkan::paramMsg*) {
        channel<M>().unregister_subscriber(&*slots[0]);
        channel<M>().unregister_subscriber(&*slots[3]);
    };
    // Runs after both unregistrations but before the erase pass, so it must still count all four
    // entries.
    slots[2]->action = [&](Felkan::paramMsg*) { countSeenDuringWalk = channel<M>().get_nb_subscriber(); };

    channel<M>().notify(M(), nullptr, nullptr);
    // Slot 0 had its call before it was unregistered, while slot 3 was marked before the walk
    // reached it and gets none.
    EXPECT_EQ(calls, (std::vector<const void*>{&*slots[0], &*slots[1], &*slots[2]}));
    EXPECT_EQ(countSeenDuringWalk, 4);
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 2);
    EXPECT_EQ(entryOf<M>(&*slots[3]), std::nullopt);
}

TEST(Notifier, RegisterDuringDispatchIsCalledOnlyAboveTheCurrentEntry)
{
    struct M {};
    std::vector<const void*> calls;
    std::array<std::optional<Spy<M>>, 3> slots;
    slots[1].emplace(nullptr, calls);
    slots[1]->action = [&](Felkan::paramMsg*) {
        // The checks limit registration to the first run, since this action runs again in the
        // second notify.
        if (!slots[0]) slots[0].emplace(nullptr, calls);
        if (!slots[2]) slots[2].emplace(nullptr, calls);
    };

    channel<M>().notify(M(), nullptr, nullptr);
    // Slot 2 lies above the current entry, so the walk still comes to it; slot 0 lies below and
    // has to wait for the next notify.
    EXPECT_EQ(calls, (std::vector<const void*>{&*slots[1], &*slots[2]}));
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 3);

    calls.clear();
    channel<M>().notify(M(), nullptr, nullptr);
    EXPECT_EQ(calls, (std::vector<const void*>{&*slots[0], &*slots[1], &*slots[2]}));
}

TEST(Notifier, SubscriberDestroyedInItsOwnHandlerLeavesTheWalkGoing)
{
    struct M {};
    std::vector<const void*> calls;
    std::array<std::optional<Spy<M>>, 3> slots;
    for (auto& s : slots) s.emplace(nullptr, calls);
    // Taken before the walk, because slot 1 is empty afterwards and its address could no longer be
    // read through the optional.
    const std::vector<const void*> all{&*slots[0], &*slots[1], &*slots[2]};
    // Safe for the running function only because on_notify calls a copy of the action. The
    // destructor marks the entry inactive, so the walk keeps its place.
    slots[1]->action = [&slots](Felkan::paramMsg*) { slots[1].reset(); };
    int countSeenAfter = -1;
    slots[2]->action = [&](Felkan::paramMsg*) { countSeenAfter = channel<M>().get_nb_subscriber(); };

    channel<M>().notify(M(), nullptr, nullptr);
    EXPECT_EQ(calls, all);
    // The destroyed subscriber's entry is still in the map during the walk, so the count is 3; the
    // erase pass then brings it to 2.
    EXPECT_EQ(countSeenAfter, 3);
    EXPECT_EQ(channel<M>().get_nb_subscriber(), 2);
}

// A handler that unregisters (or destroys) itself and then runs a notify or an
// erase pass on its own channel removes the very entry the outer walk stands on.
TEST(Notifier, NestedNotifyOrErasePassInsideAHandlerKeepsTheOuterWalkValid)
{
    struct M {};
    enum class Leave { unregister, destroy };
    enum class Nested { notify, cull };
    struct Case {
        const char* name;
        Leave leave;
        Nested nested;
    };
    const Case cases[] = {
        {"unregister, then nested notify", Leave::unregister, Nested::notify},
        {"unregister, then nested erase pass", Leave::unregister, Nested::cull},
        {"destroy itself, then nested notify", Leave::destroy, Nested::notify},
        {"destroy itself, then nested erase pass", Leave::destroy, Nested::cull},
    };
    for (const Case& c : cases) {
        std::vector<const void*> calls;
        std::array<std::optional<Spy<M>>, 3> slots;
        for (auto& s : slots) s.emplace(nullptr, calls);
        // Saved as plain addresses, since slot 1 no longer holds an object in the cases that
        // destroy it.
        const void* low = &*slots[0];
        const void* mid = &*slots[1];
        const void* high = &*slots[2];
        // Lets the action do its work once per case, so a further call to it could not start
        // another nested walk.
        bool done = false;
        slots[1]->action = [&](Felkan::paramMsg*) {
            if (done) return;
            done = true;
            Felkan::notifier<M>* ch = &channel<M>();
            if (c.leave == Leave::destroy) {
                slots[1].reset();
            } else {
                ch->unregister_subscriber(&*slots[1]);
            }
            if (c.nested == Nested::notify) {
                ch->notify(M(), nullptr, nullptr);
            } else {
                ch->cull_unregistered_subscribers();
            }
        };

        channel<M>().notify(M(), nullptr, nullptr);
        // A nested notify calls low and high but not mid, which is already inactive; the outer
        // walk then goes on to high. This gives low, mid, low, high, high. A nested erase pass
        // calls nobody, so the outer walk alone gives low, mid, high.
        const std::vector<const void*> expected = c.nested == Nested::notify
                                                      ? std::vector<const void*>{low, mid, low, high, high}
                                                      : std::vector<const void*>{low, mid, high};
        EXPECT_EQ(calls, expected) << c.name;
        EXPECT_EQ(channel<M>().get_nb_subscriber(), 2) << c.name;
        // The address serves purely as a key here and is not read through, since the object may be
        // gone.
        EXPECT_EQ(channel<M>().get_subscriber_map().count(
                      static_cast<Felkan::subscriber<M>*>(const_cast<void*>(mid))),
                  0u)
            << c.name;
        // All cases share one channel, so the subscribers are withdrawn and their entries erased
        // before the next case builds its own. Resetting a slot that is already empty does
        // nothing.
        slots[0].reset();
        slots[1].reset();
        slots[2].reset();
        channel<M>().cull_unregistered_subscribers();
    }
}

// With glibc, pthread_exit unwinds the stack with a special exception that a catch-all handler
// must rethrow, or the process is aborted. The channel absorbs what handlers throw, but it has to
// let this one through.
TEST(Notifier, HandlerEndingItsThreadUnwindsThroughTheChannel)
{
    struct M {};
    std::vector<const void*> calls;
    Spy<M> s(nullptr, calls);
    s.action = [](Felkan::paramMsg*) { pthread_exit(nullptr); };
    bool returned = false;
    std::thread sender([&] {
        channel<M>().notify(M(), nullptr, nullptr);
        returned = true;  // never: the thread ends inside the handler
    });
    // Joining makes it valid to read calls and returned here without a lock.
    sender.join();
    EXPECT_EQ(calls, std::vector<const void*>{&s});
    EXPECT_FALSE(returned);
}

// A copied subscriber would never be registered, yet its destructor would
// withdraw the original.
static_assert(!std::is_copy_constructible<Felkan::subscriber<struct CopiedMessage>>::value, "copy");
static_assert(!std::is_copy_assignable<Felkan::subscriber<struct CopiedMessage>>::value, "assignment");

TEST(Notifier, NotifySubscriberCallsEvenAnUnregisteredSubscriber)
{
    struct M {};
    std::vector<const void*> calls;
    Spy<M> s(&ownerA, calls);
    channel<M>().unregister_subscriber(&s);
    // Goes directly to the subscriber without consulting the map, so the inactive mark does not
    // matter. The null call on the next line must do nothing.
    Felkan::notifier<M>::notify_subscriber(&s, M(), nullptr);
    Felkan::notifier<M>::notify_subscriber(nullptr, M(), nullptr);
    EXPECT_EQ(calls, std::vector<const void*>{&s});
    // The direct call neither revives the entry nor runs an erase pass, so it is still there and
    // inactive.
    EXPECT_EQ(entryOf<M>(&s), std::optional<bool>(false));
}

// A subscriber that does nothing when called.
template <class M>
class Quiet : public Felkan::subscriber<M> {
public:
    Quiet() : Felkan::subscriber<M>(nullptr) {}
    void on_notify(const M&, Felkan::paramMsg*) override {}
};

// Used by this test alone, so its channel is not created before the exit handler is registered.
struct LateExitMessage {};
// A global because std::atexit takes a plain function pointer, so its lambda cannot capture
// anything.
Quiet<LateExitMessage>* lateSubscriber = nullptr;

// Exit handlers and static destructors run in reverse order of registration, so the handler
// registered first deletes the subscriber last, when its channel is already destroyed. The
// subscriber's destructor must cope with that. The block runs in a child process, where a crash
// would replace the expected exit code 0.
TEST(NotifierDeathTest, SubscriberDestroyedAfterItsChannelAtExitLeavesQuietly)
{
    // Registered before the channel exists, so it runs after the channel's
    // destructor: a host that destroys its plug-ins late.
    EXPECT_EXIT(
        {
            std::atexit([] { delete lateSubscriber; });
            lateSubscriber = new Quiet<LateExitMessage>();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
