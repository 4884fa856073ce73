// pemlo-grow's warnings that grown leaves do not follow the bend tables: ages past the knots, bends not
// realised.
#include <gtest/gtest.h>

#include <string>

#include "tests/grow/GrowRun.h"

namespace {

using namespace growtest;

// The example file's entries with the bend entries given.
std::string fileWith(const std::string& bend)
{
    // `bend` has to end in a newline, as the next entry is joined straight on. A table entry gives
    // its number of knots, then one line of two values for each knot.
    return "leaf_max 3\nleaf_min 3\n" + bend +
           "torsion_angle 2\n0 0\n60 180\ntorsion_start 0.1\ntorsion_peak 0.6\ntiller_max 2\ntiller_min 2\n"
           "tiller_angle 2\n0 10\n100 60\ntiller_value 1\n0 0.8\nshrink_start 30\nshrink_duration 15\n"
           "diam_ratio 0.6\nlength_ratio 0.9\n";
}

// Each case writes its own parameter file over the last one, runs the tool at one time and
// searches its error output. Both lists hold plain substrings.
TEST(GrowBendWarnings, LeavesPastTheKnotsAndBendsNotRealisedAreNamed)
{
    struct Case {
        const char* name;
        std::string bend;
        const char* time;
        std::vector<std::string> said;  // in the warnings
        // A word in neither list is left open: the run at time 90 with the example's tables may or
        // may not warn of bends.
        std::vector<std::string> notSaid;
    };
    // The last case has a single knot at age 0 and a leaf of age 90, yet expects no word of knots:
    // a table of one knot gives 150 degrees at whatever age. What it misses is the bend itself, 0
    // against 150.
    const Case cases[] = {
        {"the example's tables",
         "zone_center 0.4\nzone_share 0.7\nbend_angle 3\n0 0\n20 45\n60 90\nzone_length 2\n0 "
         "0.2\n60 0.5\n",
         "50",
         {},
         {"knots", "bends"}},
        {"the example's tables at the README's last time, old leaves a little past the last knot",
         "zone_center 0.4\nzone_share 0.7\nbend_angle 3\n0 0\n20 45\n60 90\nzone_length 2\n0 "
         "0.2\n60 0.5\n",
         "90",
         {},
         {"knots"}},
        {"knots on the host's clock at an early time, the young leaves still elongating",
         "zone_center 0.4\nzone_share 0.7\nbend_angle 2\n16.4 5\n82.5 90\nzone_length 2\n16.4 0.3\n82.5 "
         "0.5\n",
         "20",
         {},
         {"knots"}},
        {"knots in phyllochrons on a clock of 5 a leaf",
         "zone_center 0.4\nzone_share 0.7\nbend_angle 2\n-0.5 5\n12.3 90\nzone_length 2\n-0.5 0.3\n12.3 "
         "0.5\n",
         "90",
         {"leaves (100 %) have ages outside the bend tables' knots, -0.5 to 12.3"},
         {"bends"}},
        {"a straight leaf: no bend to miss",
         "zone_center 0.5\nzone_share 1\nbend_angle 1\n0 0\nzone_length 1\n0 0.5\n",
         "90",
         {},
         {"bends"}},
        {"a zone past the last element's base",
         "zone_center 0.98\nzone_share 1\nbend_angle 1\n0 150\nzone_length 1\n0 0.01\n",
         "90",
         {"at time 90, leaf 1 of main stem (age 90) bends 0 degrees against the table's 150"},
         {"knots"}},
    };
    const fs::path dir = freshFolder("bend-warnings");
    for (const Case& c : cases) {
        const fs::path params = dir / "bend.param";
        // The unnamed stream is closed at the end of this statement, so the file is complete on
        // disk before the tool reads it.
        std::ofstream(params) << fileWith(c.bend);
        const RunResult r = runGrow({"--params", params.string(), "--time", c.time, "--formats", "csv",
                                     "--out", (dir / "out").string()},
                                    dir);
        // The warnings leave the exit status at 0. A failure here ends the test, and the folder
        // then stays behind with the parameter file that caused it.
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        for (const std::string& s : c.said)
            EXPECT_NE(r.err.find(s), std::string::npos) << c.name << "\n" << r.err;
        for (const std::string& s : c.notSaid) {
            EXPECT_EQ(r.err.find(s), std::string::npos) << c.name << ": '" << s << "'\n" << r.err;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
