// The handlers of the dlopen'ed plug-in, reached through the shared channels with the example file.
#include <gtest/gtest.h>

#include <string>

#include "host/BrancTOVR.h"
#include "host/GeomBrancTOVR.h"
#include "host/GeomElem.h"
#include "host/Hierarc.h"
#include "host/Scheduler.h"
#include "host/TovrRecords.h"
#include "loaded_library.h"
#include "plugin/Pemlo.h"

namespace {

using StartPluginFunction = decltype(&StartPlugin);

const std::string examplePath = std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param";
int pluginOwner = 0;
int otherOwner = 0;

template <class M> void send(Felkan::paramMsg* record, void* owner)
{
    Felkan::notifier<M>::instance()->notify(M(), record, owner);
}

// An element of a leaf axis of the example file (category 3) whose internode
// is 50 old, past the example's shrinking (from 30 over 15); and a tiller axis
// (category 2) of the same age.
struct Plant {
    Plant() : hierarc(&leaf)
    {
        Scheduler::instance()->setTopClock(60.0);
        gu.categoryValue = 3.0;
        entn.date = 10.0;
        leaf.setCurrent(&gu, &entn, 1);
        geom.hierarc = &hierarc;
        elem.length = 1.0;
        elem.geomBranc = &geom;
        tiller.categoryValue = 2.0;
        bud.date = 10.0;
        tiller.setBud(&bud);
    }
    Plant(const Plant&) = delete;
    Plant& operator=(const Plant&) = delete;

    GrowthUnitTOVR gu;
    InternodeTOVR entn;
    BrancTOVR leaf;
    Hierarc hierarc;
    GeomBrancTOVR geom;
    GeomElem elem;
    BudTOVR bud;
    BrancTOVR tiller;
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
        paramElemSize length{{}, &plant.elem, 4.0};
        paramElemSize diameter{{}, &plant.elem, 4.0};
        paramAxeRef query{{}, 79, -1.0f, &plant.tiller};
        send<messageFelkanElemLength>(&length, c.owner);
        send<messageFelkanElemDiameter>(&diameter, c.owner);
        send<messageAxeRef>(&query, c.owner);
        EXPECT_EQ(length.value, c.length) << c.name;
        EXPECT_EQ(diameter.value, c.diameter) << c.name;
        EXPECT_EQ(query.value, c.tillerValue) << c.name;
    }
}

}  // namespace
