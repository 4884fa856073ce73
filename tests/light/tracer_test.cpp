#include <gtest/gtest.h>

#include "light/Sky.h"

TEST(Sky, DefaultSkyHasFortySixDirectionsWhoseWeightsAddUpToOne)
{
    const auto sky = light::skyDirections(46, light::Radiance::standardOvercast);
    ASSERT_EQ(sky.size(), 46u);
    double sum = 0.0;
    for (const auto& d : sky) sum += d.weight;
    EXPECT_NEAR(sum, 1.0, 1e-12);
}
