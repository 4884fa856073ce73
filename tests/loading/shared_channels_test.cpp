// The executable, the dlopen'ed plug-in and a second dlopen'ed module share one
// channel per message type, so notifications cross between them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/BrancTOVR.h"
#include "loaded_library.h"
#include "plugin/Pemlo.h"

namespace {

using StartPluginFunction = decltype(&StartPlugin);
using ChannelFunction = void* (*)();

// StartPlugin receives this path and must print it back unchanged, so startPlugin compares the
// output with the same string.
const std::string examplePath = std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param";
// Only the addresses of these two integers are used, as two distinct owners; their values are
// never read.
int hostOwner = 0;
int otherOwner = 0;

template <class M>
Felkan::notifier<M>& channel()
{
    return *Felkan::notifier<M>::instance();
}
template <class M>
void* channelAddress()
{
    // Returned as void* so that the accessors of all message types share one signature and can sit
    // in one table.
    return Felkan::notifier<M>::instance();
}

// The executable's own channel of each message type, and the type's name as it
// appears in mangled symbols.
struct MessageType {
    std::string name;
    // A function and not a stored address, so the executable's channel is looked up when the test
    // runs and not while the table is being initialised.
    void* (*executableChannel)();
};

// Takes the type's name from the same token that selects the channel, so the two cannot drift
// apart. The text goes into a mangled symbol, so it must be the exact name of a type at global
// scope.
#define PEMLO_MESSAGE_TYPE(M)    \
    MessageType                  \
    {                            \
#M, &channelAddress < M> \
    }
// The first test checks exactly the types listed here; a new message type goes unchecked until it
// gets a row.
const MessageType messageTypes[] = {
    PEMLO_MESSAGE_TYPE(messageGeom),
    PEMLO_MESSAGE_TYPE(messageFelkanPlant),
    PEMLO_MESSAGE_TYPE(messageFelkanPlantDelete),
    PEMLO_MESSAGE_TYPE(messageFelkanElemDiameter),
    PEMLO_MESSAGE_TYPE(messageFelkanGeomElemCone),
    PEMLO_MESSAGE_TYPE(messageFelkanEndGeomBrancCone),
    PEMLO_MESSAGE_TYPE(messageFelkanBeginGeomBrancCone),
    PEMLO_MESSAGE_TYPE(messageFelkanComputingMonitoring),
    PEMLO_MESSAGE_TYPE(messageFelkanElemGeometry),
    PEMLO_MESSAGE_TYPE(messageFelkanElemPosition),
    PEMLO_MESSAGE_TYPE(messageFelkanElemLength),
    PEMLO_MESSAGE_TYPE(messageFelkanEndGeomCompute),
    PEMLO_MESSAGE_TYPE(messageFelkanBeginGeomCompute),
    PEMLO_MESSAGE_TYPE(messageFelkanHierarc),
    PEMLO_MESSAGE_TYPE(messageFelkanDecompAxeLevel),
    PEMLO_MESSAGE_TYPE(messageAxeRef),
};
#undef PEMLO_MESSAGE_TYPE

// Follows the Itanium C++ ABI, where each identifier is preceded by its length: messageGeom has 11
// letters and gives N6Felkan8notifierI11messageGeomE. A type inside a namespace would need a
// nested name, which this does not build.
std::string mangledChannelType(const std::string& name)
{
    return "N6Felkan8notifierI" + std::to_string(name.size()) + name + "E";
}

// Entry counts of the four channels the plug-in listens on, after an erase pass
// so that entries left inactive earlier do not blur the difference.
struct HandlerChannelCounts {
    int position;
    int diam;
    int length;
    int parameter;
};

// Changes the channels as well as reading them: entries that were inactive are gone afterwards.
// Without the erase pass, a deleted plug-in's handlers would still be counted, since unregistering
// only marks them.
HandlerChannelCounts countHandlerChannels()
{
    channel<messageFelkanElemPosition>().cull_unregistered_subscribers();
    channel<messageFelkanElemDiameter>().cull_unregistered_subscribers();
    channel<messageFelkanElemLength>().cull_unregistered_subscribers();
    channel<messageAxeRef>().cull_unregistered_subscribers();
    // The values fill HandlerChannelCounts in the order of its fields, all of them int, so a
    // swapped pair would compile unnoticed.
    return {channel<messageFelkanElemPosition>().get_nb_subscriber(),
            channel<messageFelkanElemDiameter>().get_nb_subscriber(),
            channel<messageFelkanElemLength>().get_nb_subscriber(),
            channel<messageAxeRef>().get_nb_subscriber()};
}

// A query for parameter 75 about a leaf axis of the example file (category 3).
struct LeafQuery {
    BrancTOVR branch;
    paramAxeRef record{};

    LeafQuery()
    {
        branch.categoryValue = 3.0;
        record.paramId = 75;
        // Marks a query nobody answered: the tests read -1 afterwards as proof that no handler
        // wrote to the record.
        record.value = -1.0f;
        // The record points into this same object, so a copied LeafQuery would still refer to the
        // branch of the original.
        record.branc = &branch;
    }
};

// Loads the example parameters through the plug-in's exported entry point and checks the line it
// prints on the way. The caller deletes the returned object, and does so while the library is
// still in scope.
PemloPlugin* startPlugin(const LoadedLibrary& plugin, void* owner)
{
    // The type comes from the header's declaration of StartPlugin, so a changed signature breaks
    // the call below at compile time.
    StartPluginFunction start = plugin.function<StartPluginFunction>("StartPlugin");
    testing::internal::CaptureStdout();
    PemloPlugin* object = start(examplePath, owner);
    // Reading the captured text also ends the capture, so it has to follow the call directly or
    // later output would be swallowed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "loading PemloPlugin module with parameter " + examplePath + "\n");
    return object;
}

// Checks each type in two ways, by calling the plug-in's instance() and by looking up the static
// object behind it. A module with a channel of its own would return a different address.
TEST(SharedChannels, EveryModuleReachesTheSameChannelForEachMessageType)
{
    LoadedLibrary plugin(PEMLO_PLUGIN_PATH);
    LoadedLibrary probe(PEMLO_PROBE_MODULE_PATH);
    for (const MessageType& type : messageTypes) {
        const std::string channelType = mangledChannelType(type.name);
        // The plug-in's own copy of instance(), and the object it exports.
        ChannelFunction pluginInstance = plugin.function<ChannelFunction>("_Z" + channelType + "8instanceEv");
        // This is the mangled name of the local static t_ inside instance(); renaming either one
        // makes the lookup miss.
        void* pluginObject = plugin.address("_ZZ" + channelType + "8instanceEvE2t_");
        EXPECT_EQ(pluginInstance(), type.executableChannel()) << type.name;
        EXPECT_EQ(pluginObject, type.executableChannel()) << type.name;
    }
    EXPECT_EQ(probe.function<ChannelFunction>("pemlo_probe_axe_ref_channel")(),
              channelAddress<messageAxeRef>());
    EXPECT_EQ(probe.function<ChannelFunction>("pemlo_probe_elem_position_channel")(),
              channelAddress<messageFelkanElemPosition>());
    EXPECT_EQ(probe.function<ChannelFunction>("pemlo_probe_geom_channel")(), channelAddress<messageGeom>());
}

TEST(SharedChannels, LoadedPluginAnswersTheExecutableAndWithdrawsWhenDeleted)
{
    LoadedLibrary library(PEMLO_PLUGIN_PATH);
    // Channels outlive a single test, so the checks compare differences from this baseline and not
    // absolute counts.
    const HandlerChannelCounts before = countHandlerChannels();
    PemloPlugin* plugin = startPlugin(library, &hostOwner);
    ASSERT_NE(plugin, nullptr);

    const HandlerChannelCounts loaded = countHandlerChannels();
    EXPECT_EQ(loaded.position, before.position + 1);
    EXPECT_EQ(loaded.diam, before.diam + 1);
    EXPECT_EQ(loaded.length, before.length + 1);
    EXPECT_EQ(loaded.parameter, before.parameter + 1);
    // The map is keyed by the base pointer, and a pointer to a derived class can hold a different
    // address, so the conversion comes before the lookup.
    Felkan::subscriber<messageAxeRef>* handler = plugin->parameterPlugin;
    EXPECT_EQ(channel<messageAxeRef>().get_subscriber_map().count(handler), 1u);

    LeafQuery query;
    channel<messageAxeRef>().notify(messageAxeRef(), &query.record, &hostOwner);
    EXPECT_EQ(query.record.value, 1000000.0f);

    LeafQuery elsewhere;
    channel<messageAxeRef>().notify(messageAxeRef(), &elsewhere.record, &otherOwner);
    EXPECT_EQ(elsewhere.record.value, -1.0f) << "the plug-in answered another owner's query";

    // Deleting the plug-in must withdraw its handlers at once: the query that follows runs before
    // any explicit erase pass and still has to stay at -1.
    delete plugin;
    LeafQuery afterwards;
    channel<messageAxeRef>().notify(messageAxeRef(), &afterwards.record, &hostOwner);
    EXPECT_EQ(afterwards.record.value, -1.0f) << "a deleted plug-in still answered";
    const HandlerChannelCounts after = countHandlerChannels();
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.diam, before.diam);
    EXPECT_EQ(after.length, before.length);
    EXPECT_EQ(after.parameter, before.parameter);
}

// Puts one listener of the probe under the plug-in's owner and one under another, then sends a
// query from each side. This shows the channel and its owner filter working across all three
// modules.
TEST(SharedChannels, NotificationsCrossBetweenTheSecondModuleAndThePlugin)
{
    LoadedLibrary library(PEMLO_PLUGIN_PATH);
    LoadedLibrary probe(PEMLO_PROBE_MODULE_PATH);
    using SendFunction = void (*)(Felkan::paramMsg*, void*);
    using ListenFunction = void* (*)(void*);
    using HeardFunction = int (*)(void*);
    using StopFunction = void (*)(void*);
    SendFunction send = probe.function<SendFunction>("pemlo_probe_send_axe_ref");
    ListenFunction listen = probe.function<ListenFunction>("pemlo_probe_listen");
    HeardFunction heard = probe.function<HeardFunction>("pemlo_probe_heard");
    StopFunction stop = probe.function<StopFunction>("pemlo_probe_stop");

    channel<messageAxeRef>().cull_unregistered_subscribers();
    const int before = channel<messageAxeRef>().get_nb_subscriber();
    PemloPlugin* plugin = startPlugin(library, &hostOwner);
    ASSERT_NE(plugin, nullptr);
    void* sameOwner = listen(&hostOwner);
    void* anotherOwner = listen(&otherOwner);

    // Sent by the second module, answered by the plug-in.
    LeafQuery fromProbe;
    send(&fromProbe.record, &hostOwner);
    EXPECT_EQ(fromProbe.record.value, 1000000.0f);
    // Sent by the executable, heard by the second module's subscriber of that owner.
    LeafQuery fromExecutable;
    channel<messageAxeRef>().notify(messageAxeRef(), &fromExecutable.record, &hostOwner);
    EXPECT_EQ(fromExecutable.record.value, 1000000.0f);
    // One query came from the probe's own send and one from the executable, which makes 2. Both
    // named hostOwner, so the other listener stays at 0.
    EXPECT_EQ(heard(sameOwner), 2);
    EXPECT_EQ(heard(anotherOwner), 0);

    // The probe allocated the listeners, so the probe deletes them. This and the plug-in's
    // deletion come before the libraries leave scope.
    stop(sameOwner);
    stop(anotherOwner);
    delete plugin;
    channel<messageAxeRef>().cull_unregistered_subscribers();
    EXPECT_EQ(channel<messageAxeRef>().get_nb_subscriber(), before);
}

}  // namespace
