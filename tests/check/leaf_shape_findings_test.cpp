// pemlo-check's warnings about the leaf a file draws, and its midrib against the model's host drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/HostMidrib.h"
#include "model/Parameters.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/LeafShapeFindings.h"
#include "tools/check/Plot.h"

using namespace check;  // the checker is what these tests hold

namespace {

// The example file's entries with the bend and torsion entries given.
std::string fileWith(const std::string& bend)
{
    return "leaf_max 3\nleaf_min 3\n" + bend +
           "torsion_angle 2\n0 0\n60 180\ntorsion_start 0.1\ntorsion_peak 0.6\ntiller_max 2\ntiller_min 2\n"
           "tiller_angle 2\n0 10\n100 60\ntiller_value 1\n0 0.8\nshrink_start 30\nshrink_duration 15\n"
           "diam_ratio 0.6\nlength_ratio 0.9\n";
}

TEST(LeafShapeFindings, TablesOnOtherClocksShortZonesAndFoldsAreWarnedOf)
{
    struct Case {
        const char* name;
        std::string bend;
        int elements;
        std::vector<std::string> starts;  // of the warnings' messages, in order
    };
    const Case cases[] = {
        {"the example's laws",
         "zone_center 0.4\nzone_share 0.7\nbend_angle 3\n0 0\n20 45\n60 90\nzone_length 2\n0 0.2\n60 0.5\n",
         30,
         {}},
        {"bend tables in phyllochrons, torsion on the host's clock",
         "zone_center 0.4\nzone_share 0.7\nbend_angle 2\n0 5\n12 90\nzone_length 2\n0 0.3\n12 0.5\n",
         30,
         {"the bend tables' knots run over ages 0 to 12"}},
        {"a zone of one element that folds it",
         "zone_center 0.6\nzone_share 1\nbend_angle 2\n0 10\n60 120\nzone_length 2\n0 0.3\n60 0.034\n",
         30,
         {"at age 60 the bending zone is 0.034 of the leaf, less than 3 of its 30 elements",
          "at age 60 a leaf of 30 elements turns one element by"}},
        {"the same zone on a leaf of 300 elements",
         "zone_center 0.6\nzone_share 1\nbend_angle 2\n0 10\n60 120\nzone_length 2\n0 0.3\n60 0.034\n",
         300,
         {}},
    };
    for (const Case& c : cases) {
        const CheckedFile file = checkText(c.name, fileWith(c.bend));
        ASSERT_TRUE(file.readable()) << c.name;
        const std::vector<Finding> found = leafShapeFindings(file, c.elements);
        ASSERT_EQ(found.size(), c.starts.size())
            << c.name << (found.empty() ? "" : ": " + found.front().message);
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].level, FindingLevel::warning) << c.name;
            EXPECT_EQ(found[i].message.rfind(c.starts[i], 0), 0u) << c.name << ": " << found[i].message;
        }
    }
}

TEST(LeafShapeFindings, TheModelsHostDrawingIsTheMidribThePluginsHandlerGives)
{
    // The checker's midrib runs the plug-in's position handler on the stand-in
    // host, 500 elements, in single precision; the model draws the same leaf in
    // its plane from the fast law.
    const CheckedFile file =
        checkText("bent", fileWith("zone_center 0.5\nzone_share 0.7\nbend_angle 2\n0 20\n60 "
                                   "170\nzone_length 2\n0 0.4\n60 0.2\n"));
    const model::Parameters& p = *file.plugin;
    for (float age : {10.0f, 45.0f, 60.0f}) {
        for (double lean : {20.0, 40.0, -30.0}) {
            const double fromUpright = lean * 3.141592653589793 / 180.0;
            const auto handler = midribPoints(p, age, fromUpright);
            const model::BendLawAtAge law{p.bendZoneCenter, p.bendZoneShare, p.bendZoneLength.getValue(age),
                                          p.bendAngle.getValue(age)};
            // Drawn toward -x when the base leans that way: mirrored.
            const double mirror = lean < 0.0 ? -1.0 : 1.0;
            const model::Polyline drawn =
                model::hostMidrib(law, 500, 1.0, 3.141592653589793 / 2.0 - std::fabs(fromUpright));
            ASSERT_EQ(drawn.size(), handler.size());
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                EXPECT_NEAR(mirror * drawn[i].x, handler[i].first, 2e-4)
                    << "age " << age << " lean " << lean << " point " << i;
                EXPECT_NEAR(drawn[i].y, handler[i].second, 2e-4)
                    << "age " << age << " lean " << lean << " point " << i;
            }
        }
    }
}

}  // namespace
