// The handlers of the dlopen'ed plug-in, reached through the shared channels with the example file.
#include <gtest/gtest.h>

#include <string>

#include "host/HostBranch.h"
#include "host/Scheduler.h"
#include "loaded_library.h"
#include "plugin/Pemlo.h"

namespace {

using StartPluginFunction = decltype(&StartPlugin);

const std::string examplePath = std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param";
int pluginOwner = 0;
int otherOwner = 0;

template <class M>
void send(Felkan::paramMsg* record, void* owner)
{
    Felkan::notifier<M>::instance()->notify(M(), record, owner);
}

// An element of a leaf axis of the example file (category 3) whose internode
// is 50 old, past the example's shrinking (from 30 over 15); and a tiller axis
// (category 2) of the same age. Each answer has one possible source: the
// leaf's category is its growth unit's (its branch says 0) and its age its
// internode's (it has no bud); the tiller's category is its branch's own (no
// growth unit is current).
struct Plant {
    Plant()
    {
        Scheduler::instance()->setTopClock(60.0);
        leaf.branch.categoryValue = 0.0;
        leaf.branch.setBud(nullptr);
        tiller.branch.setCurrent(nullptr, nullptr, 0);
    }

    HostBranch leaf{3.0, 0.0, 10.0};
    HostBranch tiller{2.0, 10.0};
};

class LoadedHandlersTest : public testing::Test {
protected:
    LoadedHandlersTest() : library(PEMLO_PLUGIN_PATH)
    {
        StartPluginFunction start = library.function<StartPluginFunction>("StartPlugin");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        plugin = start(examplePath, &pluginOwner);
        testing::internal::GetCapturedStdout();
        loadDiagnostics = testing::internal::GetCapturedStderr();
    }
    ~LoadedHandlersTest() override { delete plugin; }

    LoadedLibrary library;
    PemloPlugin* plugin = nullptr;
    std::string loadDiagnostics;
};

TEST_F(LoadedHandlersTest, SizesAndQueriesAreAnsweredForThePluginsOwnerOnly)
{
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(loadDiagnostics, "") << "the example file must read cleanly";
    struct Case {
        const char* name;
        void* owner;
        double length;
        double diameter;
        float tillerValue;
    };
    const Case cases[] = {
        // 0.9 x 4 and 0.6 x 4 in single precision; the example's tiller value is 0.8.
        {"the plug-in's owner", &pluginOwner, 3.5999999046325684, 2.4000000953674316, 0.8f},
        {"another owner", &otherOwner, 4.0, 4.0, -1.0f},
    };
    for (const Case& c : cases) {
        Plant plant;
        paramElemSize length{{}, &plant.leaf.elem, 4.0};
        paramElemSize diameter{{}, &plant.leaf.elem, 4.0};
        paramAxeRef query{{}, 79, -1.0f, &plant.tiller.branch};
        send<messageFelkanElemLength>(&length, c.owner);
        send<messageFelkanElemDiameter>(&diameter, c.owner);
        send<messageAxeRef>(&query, c.owner);
        EXPECT_EQ(length.value, c.length) << c.name;
        EXPECT_EQ(diameter.value, c.diameter) << c.name;
        EXPECT_EQ(query.value, c.tillerValue) << c.name;
    }
}

}  // namespace
