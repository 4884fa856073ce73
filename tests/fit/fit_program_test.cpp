// The pemlo-fit program: exit status, no output on bad input, and the shipped real midribs fitted to the documented figures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/support/ScratchFolderTest.h"

namespace {

namespace fs = std::filesystem;

const std::string program = PEMLO_FIT_PROGRAM;
const std::string dataDir = PEMLO_FIT_DATA_DIR;

int runStatus(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The shipped files as the shared originals name their columns.
std::string shippedData()
{
    return quoted(dataDir + "/midribs.csv") + " --leaves " + quoted(dataDir + "/leaves.csv") +
           " --leaf-column inerv --x-column xr --y-column yr --plant-column Source,plant";
}

class FitProgramTest : public ScratchFolderTest {};

TEST_F(FitProgramTest, BadDataExitsOneAndBadUsageTwoWritingNoFile)
{
    const std::string good = write("good.csv", "leaf,age,x,y\na,1,0,0\na,1,1,1\na,1,2,1\n"
                                               "b,3,0,0\nb,3,1,1\nb,3,2,0\n");
    const std::string sameAge = write("same.csv", "leaf,age,x,y\na,1,0,0\na,1,1,1\na,1,2,1\n"
                                                  "b,1,0,0\nb,1,1,1\nb,1,2,0\n");
    const std::string nan = write("nan.csv", "leaf,age,x,y\na,1,0,0\na,1,nan,1\na,1,2,1\n");
    const std::string empty = write("empty.csv", "");
    const std::string out = (dir / "out.param").string();
    const std::string quick = " --starts 1 --evaluations 50";
    struct Case {
        const char* name;
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"empty file", quoted(empty) + " --out " + quoted(out), 1},
        {"NaN coordinate", quoted(nan) + " --out " + quoted(out), 1},
        {"ages all equal with knots from the data", quoted(sameAge) + " --out " + quoted(out) + quick, 1},
        {"absent file", quoted((dir / "absent.csv").string()) + " --out " + quoted(out), 1},
        {"no --out", quoted(good), 2},
        {"unknown option", quoted(good) + " --out " + quoted(out) + " --colour red", 2},
        {"knots that are no ages", quoted(good) + " --out " + quoted(out) + " --knots 1,x", 2},
        {"test fraction 1", quoted(good) + " --out " + quoted(out) + " --test-fraction 1", 2},
        {"zero elements", quoted(good) + " --out " + quoted(out) + " --elements 0", 2},
        {"unreadable base file", quoted(good) + " --out " + quoted(out) + " --base " + quoted(empty), 2},
        {"selection that is no COLUMN=VALUE", quoted(good) + " --out " + quoted(out) + " --where label", 2},
        {"output folder missing", quoted(good) + " --out " + quoted((dir / "no" / "out.param").string()) + quick, 2},
        {"plot that cannot be written, the fitted file neither",
         quoted(good) + " --out " + quoted(out) + " --plot " + quoted((dir / "no" / "fit.svg").string()) + quick, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runStatus(program + " " + c.arguments), c.status) << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    // Equal ages fit with knots given.
    EXPECT_EQ(runStatus(program + " " + quoted(sameAge) + " --out " + quoted(out) + " --knots 1" + quick), 0);
    EXPECT_TRUE(fs::exists(out));
}

TEST_F(FitProgramTest, ShippedMidribsReachTheDocumentedFiguresAndTheFilePassesTheChecker)
{
    const std::string out = (dir / "fitted.param").string();
    const std::string json = (dir / "report.json").string();
    const std::string svg = (dir / "fit.svg").string();
    ASSERT_EQ(runStatus(program + " " + shippedData() + " --test-fraction 0.5 --seed 1 --out " + quoted(out) +
                        " --json " + quoted(json) + " --plot " + quoted(svg)),
              0);
    EXPECT_EQ(runStatus(std::string(PEMLO_CHECK_PROGRAM) + " " + quoted(out)), 0);

    std::ifstream in(json);
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["trainingPlants"].get<int>() + report["testPlants"].get<int>(), 27);
    // docs/calibration.md: held-out median 2.01 and 90th percentile 5.18 (% of leaf length).
    const nlohmann::json& test = report["test"]["fitted"];
    EXPECT_LE(test["median"].get<double>(), 2.01 + 0.3);
    EXPECT_LE(test["p90"].get<double>(), 5.18 + 1.0);
    EXPECT_GE(report["search"]["startsReachingBest"].get<int>(), 1);
    EXPECT_TRUE(fs::exists(svg));
}

}  // namespace
