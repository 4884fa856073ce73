// Piecewise-linear look-up of a parameter table.
#include <gtest/gtest.h>

#include <stdexcept>

#include "plugin/Pemlo.h"

namespace {

Pemloparameter tableOf(std::initializer_list<couple> points)
{
    Pemloparameter table;
    table.points = points;
    return table;
}

TEST(TableLookup, SortedTableInterpolatesAndHoldsItsEnds)
{
    Pemloparameter table = tableOf({{0, 0}, {10, 1}});
    struct Case { float x; float expected; };
    for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{5, 0.5f}, Case{10, 1}, Case{25, 1}}) {
        EXPECT_EQ(table.getValue(c.x), c.expected) << "at x = " << c.x;
    }
}

TEST(TableLookup, EmptyTableThrowsTheStandardRangeError)
{
    Pemloparameter table;
    try {
        table.getValue(1.0f);
        FAIL() << "an empty table must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "vector::_M_range_check: __n (which is 18446744073709551615) >= this->size() (which is 0)");
    }
}

}  // namespace
