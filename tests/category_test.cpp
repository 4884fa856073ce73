// The category every handler takes from the host: the double truncated toward
// zero to 32 bits, and no category at all where that truncation does not exist.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "framework/notifier.h"
#include "host/HostBranch.h"
#include "host/Matrix4.h"
#include "host/Scheduler.h"
#include "plugin/Pemlo.h"
#include "tests/support/PluginWithoutFile.h"

namespace {

// Every 64-bit category is both a leaf's and a tiller's, so whatever truncates
// to 32 bits is changed by every handler, and nothing else is.
class CategoryTest : public testing::Test {
protected:
    CategoryTest() : plugin(pluginWithoutFile(this))
    {
        plugin->leafMinCategory = plugin->tillerMinCategory = std::numeric_limits<std::int64_t>::min();
        plugin->leafMaxCategory = plugin->tillerMaxCategory = std::numeric_limits<std::int64_t>::max();
        setWorkedCaseLaws(*plugin);
        plugin->tillerAngle = constantTable(0.25f);
        plugin->tillerValue = constantTable(2.5f);
        plugin->shrinkStart = 0.0f;
        plugin->shrinkDuration = 0.0f;
        plugin->lengthShrinkRatio = 0.5f;
        plugin->diamShrinkRatio = 0.5f;
        Scheduler::instance()->setTopClock(40.0);
    }

    // How many of the four answers (position, length, diameter, query 78) the
    // plug-in gave for an axis of this category.
    int answers(double category)
    {
        HostBranch axis(category, 0.0, 0.0, 5, 10, 1.0);
        const Felkan::Matrix4 frame = Felkan::Matrix4::identity();
        paramElemPosition position{{}, &axis.elem, frame};
        Felkan::notifier<messageFelkanElemPosition>::instance()->notify({}, &position, this);
        paramElemSize length{{}, &axis.elem, 4.0};
        Felkan::notifier<messageFelkanElemLength>::instance()->notify({}, &length, this);
        paramElemSize diameter{{}, &axis.elem, 4.0};
        Felkan::notifier<messageFelkanElemDiameter>::instance()->notify({}, &diameter, this);
        paramAxeRef query{{}, 78, -7.5f, &axis.branch};
        Felkan::notifier<messageAxeRef>::instance()->notify({}, &query, this);
        return !(position.matrix == frame) + (length.value != 4.0) + (diameter.value != 4.0) +
               (query.value != -7.5f);
    }

    std::unique_ptr<PemloPlugin> plugin;
};

TEST_F(CategoryTest, OnlyAValueWithA32BitTruncationIsACategory)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double category;
        int answers;
    };
    const Case cases[] = {
        {"an ordinary category", 3.0, 4},
        {"just below the top of the range", 2147483647.9, 4},
        {"just above the bottom of the range", -2147483648.9, 4},
        {"the first value above the range", 2147483648.0, 0},
        {"the first value below the range", -2147483649.0, 0},
        {"far above", 1e300, 0},
        {"far below", -1e300, 0},
        {"infinite", infinity, 0},
        {"minus infinity", -infinity, 0},
        {"not a number", std::nan(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answers(c.category), c.answers) << c.name;
    }
}

}  // namespace
