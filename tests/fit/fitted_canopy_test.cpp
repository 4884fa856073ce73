// pemlo-fit --canopy: the written file's grown stand next to the straight leaf's, the figures pemlo-grow's
// own, and a clear error where pemlo-grow is missing or fails.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/ScratchFolderTest.h"
#include "tools/fit/FittedCanopy.h"

namespace {

namespace fs = std::filesystem;

const std::string dataDir = PEMLO_FIT_DATA_DIR;

// Adds no redirection, unlike a helper that silences everything: one test keeps stdout, another
// stderr, so the caller states where the output goes. A command that did not exit normally gives
// -1.
int runStatus(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Needed for program paths as well as for data: the failure cases run from folders named after the
// case, and those names hold spaces.
std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// A file that cannot be opened gives an empty text, so a search for an expected message in it
// fails and does not throw.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The shipped leaves on the documented clock, fitted quickly to a file of three knots (no choice on
// validation, which may write the straight leaf).
std::string quickFitOfShippedLeaves()
{
    // Gives the arguments only; the caller adds --canopy and the outputs. The result has to bend
    // clearly, as the first test demands an angle above 10 degrees, so fewer starts or evaluations
    // may break that test.
    return quoted(dataDir + "/midribs.csv") + " --leaves " + quoted(dataDir + "/leaves.csv") +
           " --leaf-column inerv --x-column xr --y-column yr --plant-column Source,plant" +
           " --test-fraction 0.5 --seed 1 --age-scale 5 --age-offset 20" +
           " --starts 2 --evaluations 300 --validation-folds 0 --knot-count 3";
}

// pemlo-grow's own summary of `params`, grown as --canopy grows it, at the canopy's time.
nlohmann::json grownTime(const fs::path& dir, const std::string& name, const std::string& params)
{
    const std::string out = (dir / name).string();
    // An EXPECT and not an ASSERT, because GoogleTest's ASSERT macros need a function that returns
    // void. The plant count comes from the shared constant, but the time is written out as 90 and
    // must be changed together with fit::canopyTime.
    EXPECT_EQ(runStatus(std::string(PEMLO_GROW_PROGRAM) + " --params " + quoted(params) + " --plants " +
                        std::to_string(fit::canopyPlants) + " --time 90 --light --formats summary --out " +
                        quoted(out) + " >/dev/null 2>&1"),
              0)
        << name;
    std::ifstream in(out + "/summary.json");
    const nlohmann::json summary = nlohmann::json::parse(in);
    for (const nlohmann::json& t : summary.at("times")) {
        // Exact comparison of doubles is meant: the summary must hold the canopy's own time, not
        // one near it.
        if (t.at("time").get<double>() == fit::canopyTime) return t;
    }
    // The null returned after this failure is no JSON object, so the caller's assertion stops
    // before reading figures from it.
    ADD_FAILURE() << name << ": no time " << fit::canopyTime << " in pemlo-grow's summary";
    return nullptr;
}

class FittedCanopyTest : public ScratchFolderTest {};

TEST_F(FittedCanopyTest, ReportsTheWrittenFilesStandNextToTheStraightLeafsAsPemloGrowGrowsThem)
{
    const std::string params = (dir / "fitted.param").string();
    const std::string json = (dir / "report.json").string();
    const std::string text = (dir / "report.txt").string();
    ASSERT_EQ(
        runStatus(std::string(PEMLO_FIT_PROGRAM) + " " + quickFitOfShippedLeaves() + " --canopy --out " +
                  quoted(params) + " --json " + quoted(json) + " >" + quoted(text) + " 2>/dev/null"),
        0);
    const std::string report = fileText(text);
    // The leading newline requires the text to start a line. 57.3 degrees is one radian, the mean
    // tilt of a spherical leaf angle distribution.
    for (const char* line : {"\ncanopy: the demo stand grown by pemlo-grow (9 plants to time 90",
                             "\n  mean tilt, deg from the horizontal (57.3 spherical)",
                             "\n  ellipsoidal chi (1 spherical, above 1 flat)",
                             "\n  intercepted, of the light entering the plot"}) {
        // line + 1 skips that newline, so the failure message stays on one line.
        EXPECT_NE(report.find(line), std::string::npos) << "no line '" << line + 1 << "' in\n" << report;
    }

    std::ifstream in(json);
    const nlohmann::json r = nlohmann::json::parse(in);
    ASSERT_TRUE(r.contains("canopy") && r.at("canopy").is_object()) << r.dump(2).substr(0, 2000);
    const nlohmann::json& canopy = r.at("canopy");
    // The law is rebuilt from the report because straightParameters takes it together with the
    // file's text. The three vectors run in parallel: entry i of each belongs to knot i, so they
    // must be filled in the same loop.
    fit::LawValues law;
    law.bendZoneCenter = r.at("fitted").at("bendZoneCenter").get<float>();
    law.bendZoneShare = r.at("fitted").at("bendZoneShare").get<float>();
    double largestBend = 0.0;
    for (const nlohmann::json& k : r.at("fitted").at("knots")) {
        law.knots.push_back(k.at("age").get<float>());
        law.angleDegrees.push_back(k.at("bendAngleDegrees").get<float>());
        law.zoneLength.push_back(k.at("bendZoneLength").get<float>());
        largestBend = std::max(largestBend, k.at("bendAngleDegrees").get<double>());
    }
    // Guards the comparisons below: with no real bend the two stands would be alike, and the
    // file's tilt could not be the smaller one.
    ASSERT_GT(largestBend, 10.0) << "the quick fit should write a bent file";
    EXPECT_FALSE(canopy.at("fileIsStraight").get<bool>());
    // Bent leaves hang lower: the canopy of the written file is flatter than the straight leaf's.
    EXPECT_LT(canopy.at("file").at("meanTiltDegrees").get<double>(),
              canopy.at("straight").at("meanTiltDegrees").get<double>());

    // The figures are pemlo-grow's own for the written file and for it with bendAngle 0, to the bit.
    const std::string straight = write("straight.param", fit::straightParameters(fileText(params), law));
    // The key has two uses: it selects the stand in the report, and it names pemlo-grow's output
    // folder, which keeps the two runs apart.
    const struct {
        const char* key;
        std::string params;
    } stands[] = {{"file", params}, {"straight", straight}};
    for (const auto& s : stands) {
        const nlohmann::json t = grownTime(dir, s.key, s.params);
        ASSERT_TRUE(t.is_object()) << s.key;
        // The two programs name and nest the figures differently: meanTiltDegrees is mean_tilt_deg
        // under canopy, and intercepted sits under light in pemlo-grow's summary but beside the
        // tilt in the report.
        EXPECT_EQ(canopy.at(s.key).at("meanTiltDegrees").get<double>(),
                  t.at("canopy").at("mean_tilt_deg").get<double>())
            << s.key;
        EXPECT_EQ(canopy.at(s.key).at("chi").get<double>(), t.at("canopy").at("chi").get<double>()) << s.key;
        EXPECT_EQ(canopy.at(s.key).at("intercepted").get<double>(),
                  t.at("light").at("intercepted").get<double>())
            << s.key;
    }
}

// pemlo-fit copied into a folder of its own, beside a pemlo-grow of the case's making or none.
TEST_F(FittedCanopyTest, AMissingOrFailingPemloGrowStopsTheRunWithItsReasonAndWritesNothing)
{
    // Each message is a piece of what stderr must hold. The second runs over a line break:
    // pemlo-fit's own line with the exit status, then the text the script printed, which must be
    // passed on. The third script exits 0 without writing anything, so a good exit status alone
    // must not be enough.
    const struct {
        const char* name;
        const char* grow;  // the script put beside pemlo-fit as pemlo-grow; null: none
        const char* message;
    } cases[] = {
        {"no pemlo-grow", nullptr, "is missing or cannot be run: install pemlo-grow beside pemlo-fit"},
        {"a pemlo-grow that fails",
         "#!/bin/sh\necho 'pemlo-grow: the plug-in refused the file' >&2\nexit 1\n",
         "pemlo-grow failed on the written file (exit status 1):\npemlo-grow: the plug-in refused the file"},
        {"a pemlo-grow that writes no summary", "#!/bin/sh\nexit 0\n", "pemlo-grow wrote no summary"},
    };
    for (const auto& c : cases) {
        const fs::path folder = dir / c.name;
        fs::create_directories(folder);
        const fs::path program = folder / "pemlo-fit";
        fs::copy_file(PEMLO_FIT_PROGRAM, program);
        if (c.grow != nullptr) {
            // write() takes a path relative to the scratch folder, so this lands in the case's
            // folder beside the copied program.
            write((fs::path(c.name) / "pemlo-grow").string(), c.grow);
            // A text file is written without the right to execute it; without this line the script
            // could not be started and its case would not reach the behaviour it is for.
            fs::permissions(folder / "pemlo-grow", fs::perms::owner_all);
        }
        const std::string out = (folder / "fitted.param").string();
        const std::string errors = (folder / "errors.txt").string();
        EXPECT_EQ(runStatus(quoted(program.string()) + " " + quickFitOfShippedLeaves() + " --base " +
                            quoted(std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param") + " --canopy --out " +
                            quoted(out) + " >/dev/null 2>" + quoted(errors)),
                  2)
            << c.name;
        EXPECT_NE(fileText(errors).find(c.message), std::string::npos) << c.name << ": " << fileText(errors);
        // The fit itself has nothing wrong with it in these cases, yet a failing canopy must keep
        // its result from being written.
        EXPECT_FALSE(fs::exists(out)) << c.name << ": the fitted file is written all the same";
    }
}

TEST(StandCanopyFromSummary, ReadsTheCanopyAndTheLightAtTheTimeAsked)
{
    // The times are out of order and differ in what they hold: 50 is complete, 90 has a null
    // canopy, 70 lacks the light. A null canopy is a valid answer, reported through leaves being
    // false, while a missing light or time is an error.
    const nlohmann::json summary = nlohmann::json::parse(R"({"times": [
        {"time": 50, "canopy": {"mean_tilt_deg": 40.5, "chi": 1.5}, "light": {"intercepted": 0.25}},
        {"time": 90, "canopy": null, "light": {"intercepted": 0}},
        {"time": 70, "canopy": {"mean_tilt_deg": 30}}]})");
    const fit::StandCanopy grown = fit::standCanopyFromSummary(summary, 50.0);
    EXPECT_TRUE(grown.leaves);
    EXPECT_EQ(grown.meanTiltDegrees, 40.5);
    EXPECT_EQ(grown.chi, 1.5);
    EXPECT_EQ(grown.intercepted, 0.25);
    EXPECT_FALSE(fit::standCanopyFromSummary(summary, 90.0).leaves) << "no leaf area, no tilt";
    const struct {
        double time;
        const char* message;
    } refused[] = {{10.0, "holds no time 10"}, {70.0, "holds no light at time 70"}};
    for (const auto& r : refused) {
        // The failure line is reached only if the call returns. An exception of a type other than
        // std::runtime_error is not caught here, and GoogleTest reports it as a failure of the
        // test.
        try {
            fit::standCanopyFromSummary(summary, r.time);
            ADD_FAILURE() << "time " << r.time << " read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
