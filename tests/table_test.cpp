// Piecewise-linear look-up of a parameter table.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

#include "plugin/Pemlo.h"

namespace {

// Stores the points in the order given, without sorting or merging, which the tests of odd tables
// rely on.
Pemloparameter tableOf(std::initializer_list<couple> points)
{
    Pemloparameter table;
    table.points = points;
    return table;
}

TEST(TableLookup, SortedTableInterpolatesAndHoldsItsEnds)
{
    Pemloparameter table = tableOf({{0, 0}, {10, 1}});
    struct Case {
        float x;
        float expected;
    };
    // At 5 the look-up is halfway from 0 to 10 and gives 0.5. At -3 and 25 it holds the end values
    // instead of extending the line.
    for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{5, 0.5f}, Case{10, 1}, Case{25, 1}}) {
        EXPECT_EQ(table.getValue(c.x), c.expected) << "at x = " << c.x;
    }
}

TEST(TableLookup, SingleEntryGivesItsValueEverywhere)
{
    Pemloparameter table = tableOf({{4, 7.5f}});
    // With one point there is no segment to interpolate on, so even infinity and NaN must not
    // enter the arithmetic.
    for (float x : {-1e30f, 0.0f, 4.0f, 4.5f, 1e30f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(table.getValue(x), 7.5f) << "at x = " << x;
    }
}

TEST(TableLookup, OddTablesFollowTheFirstAbscissaAtOrAboveTheArgument)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<couple> points;
        float x;
        float expected;
    };
    // With the abscissa 5 stored twice, x = 5 stops at the first of them and gives 1, while 5.5
    // runs from the second, (5, 3), to (10, 4): 3 + 0.5 / 5 = 3.1 in single precision. In the
    // unsorted table 7 stops at (10, 100) and gives 70.
    const Case cases[] = {
        // An interior abscissa takes the segment ending there, rounding and all:
        // 0.9 itself would mean the wrong segment or the wrong order of operations.
        {"interior abscissa", {{0.1f, 0.1f}, {0.3f, 0.9f}, {1, 2}}, 0.3f, 0.90000003576278687f},
        {"repeated abscissa, at it", {{0, 0}, {5, 1}, {5, 3}, {10, 4}}, 5, 1},
        {"repeated abscissa, just above it", {{0, 0}, {5, 1}, {5, 3}, {10, 4}}, 5.5f, 3.0999999046325684f},
        {"unsorted, below the out-of-order entry", {{0, 0}, {10, 100}, {5, 50}}, 3, 30},
        {"unsorted, above the out-of-order entry", {{0, 0}, {10, 100}, {5, 50}}, 7, 70},
        {"unsorted, above every abscissa: last stored y", {{0, 0}, {10, 100}, {5, 50}}, 20, 50},
        {"NaN argument: last stored y", {{0, 0}, {10, 100}, {5, 50}}, nan, 50},
        {"NaN argument, sorted table", {{0, 0}, {10, 1}}, nan, 1},
    };
    for (const Case& c : cases) {
        Pemloparameter table;
        table.points = c.points;
        EXPECT_EQ(table.getValue(c.x), c.expected) << c.name;
        EXPECT_EQ(table.points.size(), c.points.size()) << c.name << ": the look-up changes nothing";
    }
}

TEST(TableLookup, EmptyTableThrowsTheStandardRangeError)
{
    Pemloparameter table;
    // Caught by hand because the message is checked too, not just the type.
    try {
        table.getValue(1.0f);
        FAIL() << "an empty table must throw";
    } catch (const std::out_of_range& e) {
        // The index is 0 - 1 wrapped in a 64-bit size: the last entry of an empty table. The
        // wording is libstdc++'s, so another standard library would fail here.
        EXPECT_STREQ(
            e.what(),
            "vector::_M_range_check: __n (which is 18446744073709551615) >= this->size() (which is 0)");
    }
}

}  // namespace
