// The pemlo-fit program: exit status, no output on bad input, and the shipped real midribs fitted to the
// documented figures.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/fit/FitTestSupport.h"
#include "tests/support/ScratchFolderTest.h"

namespace {

namespace fs = std::filesystem;

// Drives the built pemlo-fit through the shell, as a user would, and judges it by its exit status
// and by the files it leaves. Inputs are written into the scratch folder or taken from the shipped
// data, the arguments are joined into one command line, and runStatus turns the run into a number
// to compare. The first test walks a table of refused runs, the second reads the report, parameter
// file and plot of one real fit, and the third compares a grouped run with separate ones. Later
// steps read what an earlier run wrote, so a run whose output is needed is asserted first.
const std::string program = PEMLO_FIT_PROGRAM;
const std::string dataDir = PEMLO_FIT_DATA_DIR;

// std::system returns a wait status, not an exit status, so it is unpacked here. A command that
// did not exit normally gives -1, which no real exit status (0 to 255) can equal, so it cannot
// pass for an expected 0, 1 or 2. The redirection goes last and drops both output streams.
int runStatus(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep the shell from splitting a path at spaces or acting on characters such as the
// braces of {group}. The path itself must hold no single quote, which would end the quoting early.
std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// Reads in binary, so comparing two results compares the files byte for byte. A file that cannot
// be opened gives an empty text and no error; parsing that as JSON then throws.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped files as the shared originals name their columns.
std::string shippedData()
{
    // Returns a piece of a command line with the paths already quoted; the caller puts the program
    // before it and the fit and output options after it.
    return quoted(dataDir + "/midribs.csv") + " --leaves " + quoted(dataDir + "/leaves.csv") +
           " --leaf-column inerv --x-column xr --y-column yr --plant-column Source,plant";
}

// The base class supplies the scratch folder dir and write(), which puts a text into it and
// returns the path.
class FitProgramTest : public ScratchFolderTest {};

// Status 1 is for data that cannot be fitted, and status 2 for an option or output path that
// cannot be honoured. The end of the test turns two refused inputs into accepted ones by changing
// a single option, which shows that the option made the difference.
TEST_F(FitProgramTest, BadDataExitsOneAndBadUsageTwoWritingNoFile)
{
    // Two leaves of three points at ages 1 and 3: valid data, so a refusal in a case that uses it
    // comes from the options.
    const std::string good = write("good.csv",
                                   "leaf,age,x,y\na,1,0,0\na,1,1,1\na,1,2,1\n"
                                   "b,3,0,0\nb,3,1,1\nb,3,2,0\n");
    // The same kind of data with both leaves at age 1, which leaves no age range to place knots
    // in. It is used twice: refused when the knots must come from the data, accepted at the end
    // with --knots 1.
    const std::string sameAge = write("same.csv",
                                      "leaf,age,x,y\na,1,0,0\na,1,1,1\na,1,2,1\n"
                                      "b,1,0,0\nb,1,1,1\nb,1,2,0\n");
    const std::string nan = write("nan.csv", "leaf,age,x,y\na,1,0,0\na,1,nan,1\na,1,2,1\n");
    const std::string empty = write("empty.csv", "");
    const std::string out = (dir / "out.param").string();
    // One start and 50 evaluations keep a run short if it gets as far as the search.
    const std::string quick = " --starts 1 --evaluations 50";
    // The name serves only to label a failure; the arguments follow the program's path and a
    // space.
    struct Case {
        const char* name;
        std::string arguments;
        int status;
    };
    // Many values sit just past a limit or are well formed but out of range. With 30 elements to a
    // leaf, a zone of 31 cannot fit, and a zone length of 0.01 covers 0.01 x 30 = 0.3 of an
    // element. An age of 3 scaled by 1e300 is far above the largest float, about 3.4e38. The last
    // entry writes its own data file while the table is being built, so it exists before the loop
    // starts.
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
        {"output folder missing",
         quoted(good) + " --out " + quoted((dir / "no" / "out.param").string()) + quick, 2},
        {"plot that cannot be written, the fitted file neither",
         quoted(good) + " --out " + quoted(out) + " --plot " + quoted((dir / "no" / "fit.svg").string()) +
             quick,
         2},
        {"age scale 0", quoted(good) + " --out " + quoted(out) + " --age-scale 0" + quick, 2},
        {"negative age scale", quoted(good) + " --out " + quoted(out) + " --age-scale -5" + quick, 2},
        {"age scale that is no number", quoted(good) + " --out " + quoted(out) + " --age-scale five" + quick,
         2},
        {"infinite age offset", quoted(good) + " --out " + quoted(out) + " --age-offset inf" + quick, 2},
        {"zone of no element", quoted(good) + " --out " + quoted(out) + " --min-zone-elements 0" + quick, 2},
        {"zone longer than the leaf",
         quoted(good) + " --out " + quoted(out) + " --min-zone-elements 31" + quick, 2},
        {"zone of a fractional element",
         quoted(good) + " --out " + quoted(out) + " --min-zone-elements 2.5" + quick, 2},
        {"fix of an unknown entry", quoted(good) + " --out " + quoted(out) + " --fix torsionPeak=1" + quick,
         2},
        {"fix without a value", quoted(good) + " --out " + quoted(out) + " --fix bendAngle" + quick, 2},
        {"fix that is no number", quoted(good) + " --out " + quoted(out) + " --fix bendAngle=ten" + quick, 2},
        {"fix past what the file allows",
         quoted(good) + " --out " + quoted(out) + " --fix bendAngle=200" + quick, 2},
        {"bounds without a colon", quoted(good) + " --out " + quoted(out) + " --bounds bendAngle=10" + quick,
         2},
        {"bounds upside down", quoted(good) + " --out " + quoted(out) + " --bounds bendAngle=50:10" + quick,
         2},
        {"bounds below the zone's least elements",
         quoted(good) + " --out " + quoted(out) + " --bounds bendZoneLength=0.01:0.5" + quick, 2},
        {"fold limit below 0", quoted(good) + " --out " + quoted(out) + " --max-element-turn -1" + quick, 2},
        {"{group} without --group-by",
         quoted(good) + " --out " + quoted((dir / "{group}.param").string()) + quick, 2},
        {"group column missing",
         quoted(good) + " --out " + quoted((dir / "{group}.param").string()) + " --group-by label" + quick,
         1},
        {"unknown loss", quoted(good) + " --out " + quoted(out) + " --loss cubic" + quick, 2},
        {"loss scale 0", quoted(good) + " --out " + quoted(out) + " --loss-scale 0" + quick, 2},
        {"negative bootstrap", quoted(good) + " --out " + quoted(out) + " --bootstrap -2" + quick, 2},
        {"empty group column", quoted(good) + " --out " + quoted(out) + " --group-by ," + quick, 2},
        {"an entry fixed twice",
         quoted(good) + " --out " + quoted(out) + " --fix bendAngle=10 --fix bendAngle=20" + quick, 2},
        {"an entry fixed and bounded",
         quoted(good) + " --out " + quoted(out) + " --fix bendZoneShare=0.5 --bounds bendZoneShare=0:1" +
             quick,
         2},
        {"ages past single precision", quoted(good) + " --out " + quoted(out) + " --age-scale 5e37" + quick,
         2},
        {"ages far past single precision",
         quoted(good) + " --out " + quoted(out) + " --age-scale 1e300" + quick, 2},
        {"host ages of the data past the look-up's reach",
         quoted(good) + " --out " + quoted(out) + " --age-scale 1e30" + quick, 2},
        {"a monotone table that is not fitted",
         quoted(good) + " --out " + quoted(out) + " --monotone leafMax" + quick, 2},
        {"coordinates in a unit too large",
         quoted(write("huge.csv", "leaf,age,x,y\na,1,0,0\na,1,1e150,1e150\na,1,2e150,1e150\n")) + " --out " +
             quoted(out) + quick,
         1},
    };
    // The checks are EXPECTs, so one failing case does not hide the rest. The cases share the path
    // out and nothing deletes it between runs: a file left there by one case also fails the
    // existence check of those after it.
    for (const Case& c : cases) {
        EXPECT_EQ(runStatus(program + " " + c.arguments), c.status) << c.name;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    // The report as JSON alone, with no parameter file.
    const std::string json = (dir / "alone.json").string();
    // The same data file was refused with status 2 above when neither --out nor --json was given;
    // a report path is enough to make the run valid.
    EXPECT_EQ(runStatus(program + " " + quoted(good) + " --json " + quoted(json) + quick), 0);
    EXPECT_TRUE(nlohmann::json::parse(fileText(json)).contains("choice"));
    EXPECT_FALSE(fs::exists(out));
    // Equal ages fit with knots given.
    EXPECT_EQ(runStatus(program + " " + quoted(sameAge) + " --out " + quoted(out) + " --knots 1" + quick), 0);
    // This run has to stay last, because the checks above need the path to be still unused.
    EXPECT_TRUE(fs::exists(out));
}

// One run writes the parameter file, the JSON report and the plot, and the remaining checks read
// them. The seed is fixed, so the split and the search do not change between test runs.
TEST_F(FitProgramTest, ShippedMidribsReachTheDocumentedFiguresAndTheFilePassesTheChecker)
{
    const std::string out = (dir / "fitted.param").string();
    const std::string json = (dir / "report.json").string();
    const std::string svg = (dir / "fit.svg").string();
    // The documented mapping onto the demo plant's clock.
    // The documented options, with a lighter search and fewer candidates for the test's time.
    ASSERT_EQ(runStatus(program + " " + shippedData() +
                        " --test-fraction 0.5 --seed 1 --age-scale 5 --age-offset 20" +
                        " --starts 4 --evaluations 2500 --candidates 2,5" + " --out " + quoted(out) +
                        " --json " + quoted(json) + " --plot " + quoted(svg)),
              0);
    // The checker passes the tool's own output with no error and no warning.
    const std::string checked = (dir / "check.txt").string();
    // Calls std::system directly because the checker's output is needed: runStatus would append
    // its own redirection to /dev/null, and the last redirection wins. A raw wait status of 0
    // means a normal exit with status 0.
    EXPECT_EQ(
        std::system((std::string(PEMLO_CHECK_PROGRAM) + " " + quoted(out) + " >" + quoted(checked)).c_str()),
        0);
    // The leading newline ties the match to the start of a line, so a count such as '10 errors, 0
    // warnings,' is not taken for 0 errors.
    EXPECT_NE(fileText(checked).find("\n0 errors, 0 warnings,"), std::string::npos) << fileText(checked);

    std::ifstream in(json);
    const nlohmann::json report = nlohmann::json::parse(in);
    // The sum is tested and not the two parts, so it holds however the 27 plants are divided; an
    // odd number cannot be halved exactly. It also shows that no plant is dropped or counted
    // twice.
    EXPECT_EQ(report["trainingPlants"].get<int>() + report["testPlants"].get<int>(), 27);
    // At the host's angles, on held-out plants, the written file is at least as good as a straight
    // leaf: the choice on validation writes the straight leaf when no bent file beats it.
    const nlohmann::json& test = report["test"];
    // At most, not less than: when the straight leaf itself is written, both sides describe the
    // same leaf and the figures may be equal.
    for (const char* figure : {"median", "mean", "p90"}) {
        EXPECT_LE(test["fileAtHostAngle"][figure].get<double>(),
                  test["straightAtHostAngle"][figure].get<double>())
            << figure;
    }
    // 1 straight leaf + 2 knot counts x 2 losses = 5.
    EXPECT_EQ(report["choice"]["candidates"].size(), 5u);  // a straight leaf, 2 and 5 knots, 2 losses
    // The file is the fit: read back, its objective is the search's to the bit.
    if (!report["choice"]["straight"].get<bool>()) {
        // Compared without a tolerance, so rounding the values on their way into the file must not
        // move the objective. The check is skipped for a straight leaf, where the file is not the
        // search's result.
        EXPECT_EQ(report["search"]["fileObjective"].get<double>(),
                  report["search"]["objective"].get<double>());
        EXPECT_GE(report["search"]["startsReachingBest"].get<int>(), 1);
    }
    EXPECT_TRUE(fs::exists(svg));
    // Host ages in the file, smooth midribs at every knot, a zone of at least 3 of 30 elements.
    EXPECT_EQ(report["ages"]["scale"].get<double>(), 5.0);
    EXPECT_GE(report["fitted"]["knots"][0]["age"].get<double>(), 17.0);
    EXPECT_LE(report["largestElementTurn"]["degrees"].get<double>(), 30.0);
    for (const nlohmann::json& k : report["knotMidribs"]["knots"]) {
        EXPECT_LE(k["largestElementTurnDegrees"].get<double>(), 30.0) << k["hostAge"];
        // A midrib of 30 elements has 31 points, one more than its elements, as both ends count.
        EXPECT_EQ(k["midrib"].size(), 31u);
    }
    // The bound is 3 / 30 = 0.1 of the leaf's length. A single-precision 0.1 read as a double is
    // slightly above 0.1, so a zone exactly at the limit still passes.
    for (const nlohmann::json& k : report["fitted"]["knots"])
        EXPECT_GE(k["bendZoneLength"].get<double>(), 0.1);
    EXPECT_EQ(report["leaves"][0]["fittedMidrib"].size(), 31u);
    for (const nlohmann::json& leaf : report["leaves"]) {
        // Accepts angles from -90 to 270 degrees: both ends lie 180 from 90, while 271 gives 181
        // and fails.
        EXPECT_LE(std::abs(leaf["insertionFromAxisDegrees"].get<double>() - 90.0), 180.0) << leaf["id"];
    }
}

// Two sets of leaves that differ in their bend angles go into one table under the labels early and
// late. Fitting by group must give the same bytes as fitting each label alone with --where.
TEST_F(FitProgramTest, GroupByGivesTheFilesOfSeparateFits)
{
    fit::LawValues second = knownLaw();
    second.angleDegrees = {10.0f, 40.0f};
    std::ostringstream csv;
    csv << "leaf,label,plant,age,x,y\n";
    appendCsv(csv, leavesFromLaw(knownLaw(), 8, 0.01, 3), "early");
    appendCsv(csv, leavesFromLaw(second, 8, 0.01, 4), "late");
    const std::string data = write("two.csv", csv.str());
    // The runs share these options, the seed included; otherwise the files could not be compared
    // byte for byte. With 0 validation folds there is no choice on validation, which could write
    // the straight leaf.
    const std::string quick = " --starts 2 --evaluations 200 --seed 2 --validation-folds 0";
    // {group} is replaced by the label, so this one run writes g-early.param and g-late.param with
    // a JSON report for each.
    ASSERT_EQ(runStatus(program + " " + quoted(data) + " --group-by label" + quick + " --out " +
                        quoted((dir / "g-{group}.param").string()) + " --json " +
                        quoted((dir / "g-{group}.json").string())),
              0);
    for (const char* label : {"early", "late"}) {
        const std::string alone = (dir / (std::string(label) + ".param")).string();
        ASSERT_EQ(runStatus(program + " " + quoted(data) + " --where label=" + label + quick + " --out " +
                            quoted(alone)),
                  0);
        EXPECT_EQ(fileText(alone), fileText((dir / ("g-" + std::string(label) + ".param")).string()))
            << label;
        const nlohmann::json report =
            nlohmann::json::parse(fileText((dir / ("g-" + std::string(label) + ".json")).string()));
        EXPECT_EQ(report["group"]["value"], label);
        // Within one group the label column holds a single value, so the mixed data warning
        // expected further down must not appear here.
        EXPECT_TRUE(report["warnings"].empty()) << report["warnings"];
    }
    // Without --group-by the mixed labels are named, and several groups need {group}.
    const std::string mixedJson = (dir / "mixed.json").string();
    // Mixed labels are a warning and no error: the run still exits 0 and writes its report.
    ASSERT_EQ(runStatus(program + " " + quoted(data) + quick + " --out " +
                        quoted((dir / "mixed.param").string()) + " --json " + quoted(mixedJson)),
              0);
    const nlohmann::json mixed = nlohmann::json::parse(fileText(mixedJson));
    ASSERT_FALSE(mixed["warnings"].empty());
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // warning and leaves the rest of its wording free.
    EXPECT_EQ(
        mixed["warnings"][0].get<std::string>().rfind("mixed data: the column 'label' holds 2 values", 0),
        0u);
    EXPECT_EQ(runStatus(program + " " + quoted(data) + " --group-by label" + quick + " --out " +
                        quoted((dir / "one.param").string())),
              2);
}

}  // namespace
