// Piecewise-linear look-up of a parameter table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "plugin/Pemlo.h"

namespace {

// Checks piecewise-linear table reading done two ways: by Pemloparameter::getValue, whose answers
// are pinned on small hand-made tables, and by model::TableLookUp, which must then agree with it.
// Both follow one rule: find the first knot whose abscissa is at or above the argument and
// interpolate on the segment ending there, or hold an end value when no such segment exists. In
// the random comparison getValue is the reference for values, and the model's plain walk is the
// reference for knot indices. The tests share helpers but no state, so their order does not
// matter.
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
    // The arguments fall below the first knot, on it, halfway, on the last knot and beyond it.
    // Outside the knots the end value is held, so 25 gives 1, not the 2.5 that extending the line
    // would give.
    for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{5, 0.5f}, Case{10, 1}, Case{25, 1}}) {
        EXPECT_EQ(table.getValue(c.x), c.expected) << "at x = " << c.x;
    }
}

TEST(TableLookup, SingleEntryGivesItsValueEverywhere)
{
    Pemloparameter table = tableOf({{4, 7.5f}});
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
    // With knots at 0, 10 and 5, the argument 7 stops at the 10, so the segment from (0, 0) to
    // (10, 100) gives 70 and the later knot at 5 plays no part. At 20 no abscissa qualifies and
    // the last stored y, 50, is returned. NaN ends the same way, because no comparison with it
    // holds.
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
    try {
        table.getValue(1.0f);
        FAIL() << "an empty table must throw";
    } catch (const std::out_of_range& e) {
        // The number is size() - 1 wrapped round for an empty vector with a 64-bit size_t. The
        // wording is that of libstdc++'s vector::at, so this expectation is tied to that library.
        EXPECT_STREQ(
            e.what(),
            "vector::_M_range_check: __n (which is 18446744073709551615) >= this->size() (which is 0)");
    }
}

// Comparing bits is stricter than == in one way and looser in another: it tells -0 from +0, and it
// lets a NaN result match the same NaN, which == never does. Tables with NaN or infinite abscissas
// need the latter.
std::uint32_t bitsOf(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Random tables of every kind the look-up meets: ascending with repeated
// abscissas, unsorted, with NaN or infinite abscissas, of one knot or two.
std::vector<couple> randomTable(std::mt19937& random, int kind)
{
    std::uniform_int_distribution<int> count(1, 40);
    std::uniform_real_distribution<float> value(-50.0f, 50.0f);
    std::uniform_int_distribution<int> coin(0, 3);
    // Kinds 5 and 6 fix the size at one and two knots, where mistakes at the ends show up; the
    // other kinds draw 1 to 40.
    const int n = kind == 5 ? 1 : kind == 6 ? 2 : count(random);
    std::vector<couple> points;
    float x = value(random);
    for (int i = 0; i < n; ++i) {
        // Ascending kinds repeat an abscissa one time in four.
        if (i > 0 && coin(random) != 0) x += std::fabs(value(random)) * 0.1f;
        points.push_back(couple{kind == 1 ? value(random) : x, value(random)});
    }
    const float inf = std::numeric_limits<float>::infinity();
    if (kind == 2) points[random() % points.size()].x = std::numeric_limits<float>::quiet_NaN();
    // An infinity at this end, or at the back for kind 4, keeps the table ascending, whereas the
    // NaN of kind 2 makes it unsorted wherever it lands.
    if (kind == 3) points.front().x = -inf;
    if (kind == 4) points.back().x = inf;
    return points;
}

// The arguments that matter for a table: every abscissa and its neighbours,
// the midpoints, beyond both ends, the infinities and NaN.
std::vector<float> argumentsFor(const std::vector<couple>& points)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> xs = {-inf, inf, std::numeric_limits<float>::quiet_NaN(), -1e30f, 1e30f, 0.0f, -0.0f};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float x = points[i].x;
        // Just below a knot the look-up should still stop at it, and just above it should move on,
        // so the two neighbours catch a < written for a <=.
        xs.insert(xs.end(), {x, std::nextafter(x, -inf), std::nextafter(x, inf)});
        // Next to a first knot at -inf this sum is -inf + inf, which is NaN: still a valid
        // argument, since NaN is tested anyway.
        if (i > 0) xs.push_back(points[i - 1].x + (x - points[i - 1].x) * 0.5f);
    }
    return xs;
}

TEST(TableLookup, SearchFindsTheKnotTheWalkFindsOnRandomTables)
{
    // The fixed seed repeats the same tables on each run with a given standard library, so a
    // reported table number can be reproduced.
    std::mt19937 random(20261231);
    int compared = 0;
    int searched = 0;
    for (int t = 0; t < 3000; ++t) {
        const int kind = t % 7;
        const std::vector<couple> points = randomTable(random, kind);
        Pemloparameter table;
        table.points = points;
        const model::TableLookUp lookUp(table);
        ASSERT_EQ(lookUp.ascending(), model::ascending(points));
        if (lookUp.ascending()) ++searched;
        for (float x : argumentsFor(points)) {
            const std::size_t walked = model::firstAtOrAbove(points, x);
            ASSERT_EQ(lookUp.firstAtOrAbove(x), walked)
                << "table " << t << " (kind " << kind << ", " << points.size() << " knots), x = " << x;
            // The search is only held to the walk's answer on ascending knots. The starting points
            // include size() and size() + 1, so both must also agree when nothing is left to look
            // at.
            if (lookUp.ascending()) {
                for (std::size_t from :
                     {std::size_t{0}, std::size_t{1}, points.size() / 2, points.size(), points.size() + 1}) {
                    ASSERT_EQ(model::firstAtOrAboveAscending(points, x, from),
                              model::firstAtOrAbove(points, x, from))
                        << "table " << t << " (kind " << kind << "), x = " << x << ", from " << from;
                }
            }
            const float expected = table.getValue(x);
            ASSERT_EQ(bitsOf(lookUp.value(x)), bitsOf(expected))
                << "table " << t << " (kind " << kind << "), x = " << x << ": " << lookUp.value(x)
                << " against " << expected << " from getValue";
            ++compared;
        }
    }
    // Both ways were taken, the search on most tables.
    EXPECT_GT(searched, 1500);
    // Of 3000 tables, the 429 of kind 2 contain a NaN and are never ascending, so at most 2571 can
    // be searched.
    EXPECT_LT(searched, 3000);
    EXPECT_GT(compared, 100000);
}

TEST(TableLookup, AscendingMeansNumbersNoneBelowTheOneBefore)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<couple> points;
        bool ascending;
    };
    // Equal neighbours pass, and so does -0 before +0, as neither is below the other. A test for a
    // step down alone would accept NaN, since comparisons with it are false; the lone NaN shows
    // that even a single knot has to be checked.
    const Case cases[] = {
        {"empty", {}, true},
        {"one knot", {{3, 1}}, true},
        {"strictly ascending", {{0, 0}, {1, 0}, {2, 0}}, true},
        {"repeated abscissa", {{0, 0}, {1, 0}, {1, 5}, {2, 0}}, true},
        {"negative and positive zero", {{-0.0f, 0}, {0.0f, 1}}, true},
        {"infinite ends", {{-inf, 0}, {0, 1}, {inf, 2}}, true},
        {"one step down", {{0, 0}, {2, 0}, {1, 0}}, false},
        {"descending", {{2, 0}, {1, 0}, {0, 0}}, false},
        {"NaN first", {{nan, 0}, {1, 0}}, false},
        {"NaN alone", {{nan, 0}}, false},
        {"NaN inside", {{0, 0}, {nan, 0}, {2, 0}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(model::ascending(c.points), c.ascending) << c.name;
}

// Where the search would read an unsorted table wrongly, the look-up walks:
// with knot 1 at (50, 0), the walk reads the segment from (0, 0) to (50, 0)
// at 25, a search the one from (20, 0) to (30, 10).
TEST(TableLookup, UnsortedTableIsWalkedNotSearched)
{
    const std::vector<couple> points = {{0, 0}, {50, 0}, {20, 0}, {30, 10}, {40, 0}};
    // This pins the wrong index on purpose, to prove that the table tells the two ways apart:
    // interpolating up to knot 3 would give 5 at 25, while the walk stops at knot 1 and gives 0.
    EXPECT_EQ(model::firstAtOrAboveAscending(points, 25), 3u) << "the search, on knots that do not ascend";
    const model::TableLookUp lookUp(points);
    EXPECT_FALSE(lookUp.ascending());
    EXPECT_EQ(lookUp.firstAtOrAbove(25), 1u);
    EXPECT_EQ(lookUp.value(25), 0.0f);
}

TEST(TableLookup, EmptyTableLookUpThrowsAsGetValueDoes)
{
    const std::vector<couple> none;
    // Building the look-up on no knots must succeed; only asking for a value throws.
    const model::TableLookUp lookUp(none);
    EXPECT_THROW(lookUp.value(1.0f), std::out_of_range);
}

}  // namespace
