// The plug-in object's life: the load line, its handlers on their channels under
// the owner, its initial fields, its category tests, and its withdrawal.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "host/BrancTOVR.h"
#include "plugin/Pemlo.h"

namespace {

// Starts plug-ins through StartPlugin and observes them by their printed line, their fields, and
// their entries and answers on four message channels. The channels are shared by all the tests in
// the process, so counts are taken after a cull and compared with an earlier count, not with fixed
// numbers. Destroying a plug-in only makes its entries inactive; a later notify on the channel
// removes them, which fixes the order of the checks in the destruction test. Apart from the
// load-line test, every test starts from a missing file, so fields keep their initial values until
// a test sets them.
const char* const missingFile = "/nonexistent-pemlo-dir/pemlo.param";

// Only the addresses matter: they are two distinct owner identities, and the ints are never read.
int ownerA = 0;
int ownerB = 0;

// Starts a plug-in as the host does; returns what it wrote on standard output.
// Standard error, where the parameter reader reports a bad file, is kept quiet.
std::unique_ptr<PemloPlugin> start(const std::string& param, void* owner, std::string* out = nullptr)
{
    // Both captures must end before the next call, because GoogleTest allows only one capture per
    // stream at a time. The plug-in is started between them, so output from its construction is
    // caught while anything printed later is not.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::unique_ptr<PemloPlugin> plugin(StartPlugin(param, owner));
    testing::internal::GetCapturedStderr();
    const std::string written = testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = written;
    return plugin;
}

template <class M>
Felkan::notifier<M>& channel()
{
    return *Felkan::notifier<M>::instance();
}

// The entry of `s` on its channel: absent, inactive or active.
enum class Entry { absent, inactive, active };
// The pointer serves only as a lookup key and is not followed here, so the destruction test can
// pass the address of a handler that no longer exists.
template <class M>
Entry entryOf(Felkan::subscriber<M>* s)
{
    const auto& map = channel<M>().get_subscriber_map();
    auto it = map.find(s);
    if (it == map.end()) return Entry::absent;
    return it->second ? Entry::active : Entry::inactive;
}

// The initializers query the channels when an object is created, so each ChannelCounts is a
// snapshot of that moment, and where it is declared in a test matters. Inactive entries count too,
// until they are removed.
struct ChannelCounts {
    int position = channel<messageFelkanElemPosition>().get_nb_subscriber();
    int diam = channel<messageFelkanElemDiameter>().get_nb_subscriber();
    int length = channel<messageFelkanElemLength>().get_nb_subscriber();
    int parameter = channel<messageAxeRef>().get_nb_subscriber();
};

// Earlier tests leave inactive entries behind; a new handler allocated at such an
// address takes its entry over and would not change the count.
ChannelCounts countsAfterErasePass()
{
    channel<messageFelkanElemPosition>().cull_unregistered_subscribers();
    channel<messageFelkanElemDiameter>().cull_unregistered_subscribers();
    channel<messageFelkanElemLength>().cull_unregistered_subscribers();
    channel<messageAxeRef>().cull_unregistered_subscribers();
    return ChannelCounts();
}

// Sends an axis query for parameter 75 about an axis of `category` and returns
// the answer, or the value sent when nobody answered.
float askParameter75(double category, void* owner)
{
    // The record points to this local branch, which is enough because notify runs the handlers
    // before it returns and the answer is read straight afterwards.
    BrancTOVR branch;
    branch.categoryValue = category;
    paramAxeRef record{};
    record.paramId = 75;
    // -1 marks a query nobody answered; the tests expect 1000000 when a leaf handler replies, so
    // the two outcomes can't be confused.
    record.value = -1.0f;
    record.branc = &branch;
    channel<messageAxeRef>().notify(messageAxeRef(), &record, owner);
    return record.value;
}

TEST(PluginLifecycle, StartPluginWritesExactlyTheLoadLine)
{
    const std::string example = std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param";
    // The parameter must be echoed unchanged whether it is empty, names a missing file, names a
    // readable one or holds blanks and a tab. Each plug-in is destroyed at the end of its turn, so
    // only one is alive under ownerA at a time.
    for (const std::string& param :
         {std::string(), std::string(missingFile), example, std::string("two  blanks\tand a tab")}) {
        std::string out;
        std::unique_ptr<PemloPlugin> plugin = start(param, &ownerA, &out);
        ASSERT_NE(plugin, nullptr) << "parameter '" << param << "'";
        EXPECT_EQ(out, "loading PemloPlugin module with parameter " + param + "\n")
            << "parameter '" << param << "'";
    }
}

TEST(PluginLifecycle, ConstructionRegistersEachHandlerOnItsChannelUnderTheOwner)
{
    // Must come before the start. Without the cull, a handler could reuse the address of a dead
    // entry and the count would not rise by one.
    const ChannelCounts before = countsAfterErasePass();
    std::unique_ptr<PemloPlugin> plugin = start(missingFile, &ownerA);
    const ChannelCounts after;
    EXPECT_EQ(after.position, before.position + 1);
    EXPECT_EQ(after.diam, before.diam + 1);
    EXPECT_EQ(after.length, before.length + 1);
    EXPECT_EQ(after.parameter, before.parameter + 1);

    // These stop the test on a null handler, since the checks below follow the pointers.
    ASSERT_NE(plugin->positionPlugin, nullptr);
    ASSERT_NE(plugin->diamPlugin, nullptr);
    ASSERT_NE(plugin->lengthPlugin, nullptr);
    ASSERT_NE(plugin->parameterPlugin, nullptr);
    EXPECT_EQ(entryOf<messageFelkanElemPosition>(plugin->positionPlugin), Entry::active);
    EXPECT_EQ(entryOf<messageFelkanElemDiameter>(plugin->diamPlugin), Entry::active);
    EXPECT_EQ(entryOf<messageFelkanElemLength>(plugin->lengthPlugin), Entry::active);
    EXPECT_EQ(entryOf<messageAxeRef>(plugin->parameterPlugin), Entry::active);
    EXPECT_EQ(plugin->positionPlugin->owner, &ownerA);
    EXPECT_EQ(plugin->diamPlugin->owner, &ownerA);
    EXPECT_EQ(plugin->lengthPlugin->owner, &ownerA);
    EXPECT_EQ(plugin->parameterPlugin->owner, &ownerA);
    // Each handler must point back to this very plug-in.
    EXPECT_EQ(plugin->positionPlugin->plugin, plugin.get());
    EXPECT_EQ(plugin->diamPlugin->plugin, plugin.get());
    EXPECT_EQ(plugin->lengthPlugin->plugin, plugin.get());
    EXPECT_EQ(plugin->parameterPlugin->plugin, plugin.get());
}

TEST(PluginLifecycle, UnreadableFileLeavesEveryFieldAtItsInitialValue)
{
    std::unique_ptr<PemloPlugin> plugin = start(missingFile, &ownerA);
    EXPECT_EQ(plugin->leafMaxCategory, 999);
    EXPECT_EQ(plugin->leafMinCategory, 1);
    // Only the order of the bounds is checked, not their values: with the minimum above the
    // maximum no category can meet both conditions, which the loop at the end confirms, even for
    // the extreme ints.
    EXPECT_GT(plugin->tillerMinCategory, plugin->tillerMaxCategory) << "the tiller range starts empty";
    EXPECT_EQ(plugin->bendZoneCenter, 0.0f);
    EXPECT_EQ(plugin->bendZoneShare, 0.0f);
    EXPECT_EQ(plugin->torsionStart, 0.0f);
    EXPECT_EQ(plugin->torsionPeak, 0.0f);
    EXPECT_TRUE(plugin->bendAngle.points.empty());
    EXPECT_TRUE(plugin->bendZoneLength.points.empty());
    EXPECT_TRUE(plugin->torsionAngle.points.empty());
    EXPECT_TRUE(plugin->tillerAngle.points.empty());
    EXPECT_TRUE(plugin->tillerValue.points.empty());
    EXPECT_EQ(plugin->shrinkStart, 999999.0f);
    EXPECT_EQ(plugin->shrinkDuration, 0.0f);
    EXPECT_EQ(plugin->diamShrinkRatio, 1.0f);
    EXPECT_EQ(plugin->lengthShrinkRatio, 1.0f);
    for (int category : {std::numeric_limits<int>::min(), -1, 0, 1, 999, std::numeric_limits<int>::max()}) {
        EXPECT_FALSE(plugin->isTiller(category)) << "category " << category;
    }
}

TEST(PluginLifecycle, CategoryRangesAreInclusiveAndComparedAsSigned64Bit)
{
    const int intMax = std::numeric_limits<int>::max();
    const int intMin = std::numeric_limits<int>::min();
    const std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* name;
        std::int64_t min;
        std::int64_t max;
        int category;
        bool expected;
    };
    // The cases with reversed bounds include both bounds themselves: with 5 to 3, category 5
    // passes the lower test but fails the upper one, so a check that accepted either condition
    // would be caught. In the case with lower bound -2^32 + 10, narrowing to int would give 10 and
    // wrongly reject category 0.
    const Case cases[] = {
        {"lower bound included", 1, 999, 1, true},
        {"upper bound included", 1, 999, 999, true},
        {"below", 1, 999, 0, false},
        {"above", 1, 999, 1000, false},
        {"negative range, inside", -5, -1, -3, true},
        {"negative range, outside", -5, -1, 3, false},
        {"bound beyond 32 bits, largest int", 1, std::int64_t(1) << 40, intMax, true},
        {"bound beyond 32 bits, below min", 1, std::int64_t(1) << 40, 0, false},
        // Narrowing 2^32 + 5 to int would give 5 and lose category 100.
        {"upper bound not narrowed", 1, (std::int64_t(1) << 32) + 5, 100, true},
        {"lower bound not narrowed", -(std::int64_t(1) << 32) + 10, 20, 0, true},
        {"whole 64-bit range, smallest int", int64Min, int64Max, intMin, true},
        {"minimum above maximum, between", 5, 3, 4, false},
        {"minimum above maximum, at min", 5, 3, 5, false},
        {"minimum above maximum, at max", 5, 3, 3, false},
        {"empty extreme range", int64Max, int64Min, 0, false},
    };
    // One plug-in serves all the cases, because the tests read the bounds from its fields at each
    // call. Both predicates run through the same table, so they must treat bounds alike.
    std::unique_ptr<PemloPlugin> plugin = start(missingFile, &ownerA);
    for (const Case& c : cases) {
        plugin->leafMinCategory = c.min;
        plugin->leafMaxCategory = c.max;
        EXPECT_EQ(plugin->isLeaf(c.category), c.expected) << "isLeaf, " << c.name;
        plugin->tillerMinCategory = c.min;
        plugin->tillerMaxCategory = c.max;
        EXPECT_EQ(plugin->isTiller(c.category), c.expected) << "isTiller, " << c.name;
    }

    // The two tests read their own ranges: one category may be both, or either.
    plugin->leafMinCategory = 1;
    // The leaf range 1 to 10 and the tiller range 5 to 20 overlap: 7 lies in both, 3 only in the
    // first and 15 only in the second.
    plugin->leafMaxCategory = 10;
    plugin->tillerMinCategory = 5;
    plugin->tillerMaxCategory = 20;
    EXPECT_TRUE(plugin->isLeaf(7));
    EXPECT_TRUE(plugin->isTiller(7));
    EXPECT_TRUE(plugin->isLeaf(3));
    EXPECT_FALSE(plugin->isTiller(3));
    EXPECT_FALSE(plugin->isLeaf(15));
    EXPECT_TRUE(plugin->isTiller(15));
}

TEST(PluginLifecycle, TwoObjectsWithDifferentOwnersAnswerEachForItsOwn)
{
    // Both plug-ins stay alive together, so each channel holds two active handlers and only the
    // owner tells them apart.
    std::unique_ptr<PemloPlugin> a = start(missingFile, &ownerA);
    std::unique_ptr<PemloPlugin> b = start(missingFile, &ownerB);
    for (PemloPlugin* p : {a.get(), b.get()}) {
        void* owner = p == a.get() ? static_cast<void*>(&ownerA) : static_cast<void*>(&ownerB);
        EXPECT_EQ(entryOf<messageFelkanElemPosition>(p->positionPlugin), Entry::active);
        EXPECT_EQ(entryOf<messageFelkanElemDiameter>(p->diamPlugin), Entry::active);
        EXPECT_EQ(entryOf<messageFelkanElemLength>(p->lengthPlugin), Entry::active);
        EXPECT_EQ(entryOf<messageAxeRef>(p->parameterPlugin), Entry::active);
        EXPECT_EQ(p->positionPlugin->owner, owner);
        EXPECT_EQ(p->diamPlugin->owner, owner);
        EXPECT_EQ(p->lengthPlugin->owner, owner);
        EXPECT_EQ(p->parameterPlugin->owner, owner);
    }

    // Only A counts category 3 as a leaf, so an answer to B's query would be A's.
    b->leafMinCategory = 500;
    b->leafMaxCategory = 600;
    // A keeps the initial leaf range 1 to 999. Category 3 sent to B stays at -1, which shows that
    // A did not answer for it, and 550 shows that B does answer within its own range. A null owner
    // does not restrict the query: A replies although it is registered under ownerA.
    EXPECT_EQ(askParameter75(3.0, &ownerA), 1000000.0f);
    EXPECT_EQ(askParameter75(3.0, &ownerB), -1.0f);
    EXPECT_EQ(askParameter75(550.0, &ownerB), 1000000.0f);
    EXPECT_EQ(askParameter75(3.0, nullptr), 1000000.0f);
}

TEST(PluginLifecycle, DestroyingThePluginWithdrawsEveryHandler)
{
    const ChannelCounts before = countsAfterErasePass();
    std::unique_ptr<PemloPlugin> plugin = start(missingFile, &ownerA);
    // The addresses are copied now because the plug-in's fields can't be read after the reset.
    Felkan::subscriber<messageFelkanElemPosition>* position = plugin->positionPlugin;
    Felkan::subscriber<messageFelkanElemDiameter>* diam = plugin->diamPlugin;
    Felkan::subscriber<messageFelkanElemLength>* length = plugin->lengthPlugin;
    Felkan::subscriber<messageAxeRef>* parameter = plugin->parameterPlugin;
    // Shows that the handler answers while the plug-in lives; otherwise the -1 expected after the
    // reset would prove nothing.
    ASSERT_EQ(askParameter75(3.0, &ownerA), 1000000.0f);

    plugin.reset();
    // The inactive state has to be checked before anything is sent, as the next notify on a
    // channel removes its dead entries.
    EXPECT_EQ(entryOf<messageFelkanElemPosition>(position), Entry::inactive);
    EXPECT_EQ(entryOf<messageFelkanElemDiameter>(diam), Entry::inactive);
    EXPECT_EQ(entryOf<messageFelkanElemLength>(length), Entry::inactive);
    EXPECT_EQ(entryOf<messageAxeRef>(parameter), Entry::inactive);

    // A call reaching a destroyed handler would use freed memory (the asan
    // build reports it); the answer shows nobody replied.
    EXPECT_EQ(askParameter75(3.0, &ownerA), -1.0f);
    // The element pointers can be null because no handler should be left to follow them.
    paramElemPosition where{{}, nullptr, Felkan::Matrix4::identity()};
    channel<messageFelkanElemPosition>().notify(messageFelkanElemPosition(), &where, &ownerA);
    paramElemSize size{};
    size.elem = nullptr;
    size.value = 2.0;
    // Sent with a null owner, so a handler left on the channel would be reached whatever its
    // owner. The same record then goes to the length channel, and its value must still be 2 after
    // both.
    channel<messageFelkanElemDiameter>().notify(messageFelkanElemDiameter(), &size, nullptr);
    channel<messageFelkanElemLength>().notify(messageFelkanElemLength(), &size, &ownerA);
    EXPECT_EQ(size.value, 2.0);

    // By now each of the four channels has had a notify since the reset, so the dead entries are
    // gone and the counts are back to those taken before the start.
    const ChannelCounts after;
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.diam, before.diam);
    EXPECT_EQ(after.length, before.length);
    EXPECT_EQ(after.parameter, before.parameter);
    EXPECT_EQ(entryOf<messageAxeRef>(parameter), Entry::absent);
}

}  // namespace
