// pemlo-grow with the standard streams and pipes: a parameter file from a pipe grows the plant of the file,
// '-' reads standard input and writes the summary to standard output, progress on standard error, warnings
// also without outputs, per-time names that tell every two times apart, a free-space estimate of what the run
// writes, and many outputs under few descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "plant/PlantDescription.h"
#include "tests/grow/GrowRun.h"
#include "tools/grow/GrownRun.h"
#include "tools/grow/OutputFormats.h"
#include "tools/grow/RunEstimate.h"

namespace {

using namespace growtest;
using Json = nlohmann::json;

const std::string grow = quoted(PEMLO_GROW_PROGRAM);
const std::string example = quoted(PEMLO_EXAMPLE_PARAMS);

// `script` run by bash, so that pipes and process substitution work inside it.
RunResult runShell(const std::string& script, const fs::path& dir)
{
    return runCommand("bash -c " + quoted(script), dir);
}

std::vector<std::string> linesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

// Read once and handed on: every way a shell gives a file yields the plant the file itself gives, the same
// summary and the same table, without a word from the plug-in about its file.
TEST(GrowStreams, AParameterFileFromAPipeGrowsThePlantOfTheFile)
{
    const fs::path dir = freshFolder("piped");
    const std::string run = " --formats csv --out " + quoted((dir / "out").string()) + " --summary " +
                            quoted((dir / "summary.json").string());
    const RunResult file = runShell(grow + " --params " + example + run, dir);
    ASSERT_EQ(file.status, 0) << file.err;
    Json expected = Json::parse(readFile(dir / "summary.json"));
    expected.erase("parameter_file");
    const std::string table = readFile(dir / "out/elements.csv");
    ASSERT_FALSE(table.empty());
    struct Case {
        const char* name;
        std::string command;
    };
    const Case cases[] = {
        {"process substitution", grow + " --params <(cat " + example + ")" + run},
        {"'-' from a pipe", "cat " + example + " | " + grow + " --params -" + run},
        {"/dev/stdin from a pipe", "cat " + example + " | " + grow + " --params /dev/stdin" + run},
        {"'-' from a file", grow + " --params - <" + example + run},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "out");
        fs::remove(dir / "summary.json");
        const RunResult r = runShell(c.command, dir);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_EQ(r.err.find("PemloPlugin:"), std::string::npos) << c.name << "\n" << r.err;
        Json summary = Json::parse(readFile(dir / "summary.json"), nullptr, false);
        summary.erase("parameter_file");
        EXPECT_EQ(summary, expected) << c.name << ": a different plant from the file's";
        EXPECT_EQ(readFile(dir / "out/elements.csv"), table) << c.name;
        // The plug-in's load line names what the user gave, not the copy it reads.
        EXPECT_EQ(r.out.find("/proc/self/fd"), std::string::npos) << c.name << "\n" << r.out;
    }
    fs::remove_all(dir);
}

TEST(GrowStreams, ABadParameterFileFromAPipeIsRefusedWithAWayToCheckIt)
{
    const fs::path dir = freshFolder("piped-bad");
    const std::string out = " --out " + quoted((dir / "out").string());
    struct Case {
        const char* name;
        std::string command;
        int status;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"a malformed file on standard input",
         "printf 'leaf_max three\\n' | " + grow + " --params -" + out,
         1,
         {"PemloPlugin: parameter file '-'", "Pipe the same file to 'pemlo-check -'"}},
        {"a file cut short in a pipe",
         "head -c 40 " + example + " | " + grow + " --params /dev/stdin" + out,
         1,
         {"ends inside entry", "Run 'pemlo-check /dev/stdin'"}},
        {"an endless standard input", grow + " --params - </dev/zero" + out, 1, {"larger than 64 MiB"}},
        {"two readers of standard input", grow + " --params - --plant -" + out, 2, {"standard input"}},
    };
    for (const Case& c : cases) {
        const RunResult r = runShell(c.command, dir);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        for (const std::string& m : c.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << c.name << ": " << m << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir / "out")) << c.name;
    }
    fs::remove_all(dir);
}

// --summary - : the JSON alone on standard output, the printed summary on standard error; nothing on
// standard output when the run writes no file.
TEST(GrowStreams, SummaryDashWritesTheJsonAloneToStandardOutput)
{
    const fs::path dir = freshFolder("summary-dash");
    const std::string out = " --formats csv --out " + quoted((dir / "out").string());
    const RunResult file =
        runShell(grow + out + " --summary " + quoted((dir / "summary.json").string()) + " --time 50", dir);
    ASSERT_EQ(file.status, 0) << file.err;
    const RunResult piped = runShell(grow + out + " --summary - --time 50", dir);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(Json::parse(piped.out, nullptr, false), Json::parse(readFile(dir / "summary.json")))
        << piped.out.substr(0, 300);
    EXPECT_FALSE(fs::exists(dir / "-")) << "a file named '-' was written";
    const RunResult named = runShell(grow + out + " --summary /dev/stdout --time 50", dir);
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, piped.out) << "--summary /dev/stdout is standard output too";
    EXPECT_EQ(linesWith(piped.err, "time 50:").size(), 1u) << piped.err;
    EXPECT_EQ(linesWith(piped.err, "written: ").size(), 1u) << piped.err;
    EXPECT_EQ(linesWith(piped.err, "loading PemloPlugin").size(), 1u) << piped.err;
    // To jq, as a user pipes it.
    const RunResult jq = runShell(grow + out +
                                      " --summary - --time 50 | python3 -c 'import json,sys; "
                                      "print(json.load(sys.stdin)[\"times\"][0][\"time\"])'",
                                  dir);
    EXPECT_EQ(jq.out, "50.0\n") << jq.err;

    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out/elements.csv");
    const RunResult blocked = runShell(grow + out + " --summary - --time 50", dir);
    EXPECT_EQ(blocked.status, 1) << blocked.err;
    EXPECT_EQ(blocked.out, "") << "the summary of a run that wrote nothing";
    fs::remove_all(dir);
}

TEST(GrowStreams, PerTimeNamesTellEveryTwoTimesApart)
{
    const fs::path dir = freshFolder("per-time");
    const RunResult r = runGrow({"--time", "1234567", "--time", "1234568", "--time", "12.5", "--time", "0.1",
                                 "--per-time", "--formats", "ply", "--out", (dir / "out").string()},
                                dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"plant-t1234567.ply", "plant-t1234568.ply", "plant-t12.5.ply", "plant-t0.1.ply"})
        EXPECT_TRUE(fs::exists(dir / "out" / name)) << name << "\n" << r.out;
    fs::remove_all(dir);
}

// '-' is standard input to pemlo-check and pemlo-light as well: the same report and the same light as from
// the file, pemlo-light's files named after "mesh".
TEST(GrowStreams, TheOtherToolsReadStandardInputAsTheFile)
{
    const fs::path dir = freshFolder("other-tools");
    const std::string check = quoted(PEMLO_CHECK_PROGRAM);
    const RunResult fromFile = runShell(check + " --json " + example, dir);
    const RunResult piped = runShell("cat " + example + " | " + check + " --json -", dir);
    ASSERT_EQ(piped.status, fromFile.status) << piped.err;
    Json a = Json::parse(fromFile.out, nullptr, false);
    Json b = Json::parse(piped.out, nullptr, false);
    ASSERT_FALSE(a.is_discarded() || b.is_discarded()) << fromFile.out << piped.out;
    EXPECT_EQ(b["findings"], a["findings"]);
    const RunResult bad = runShell("printf 'leaf_max three\\n' | " + check + " -", dir);
    EXPECT_EQ(bad.status, 1) << bad.err;
    EXPECT_NE((bad.out + bad.err).find("three"), std::string::npos) << bad.out << bad.err;

    const std::string ply = quoted((dir / "g/plant.ply").string());
    ASSERT_EQ(
        runGrow({"--plants", "4", "--time", "50", "--formats", "ply", "--out", (dir / "g").string()}, dir)
            .status,
        0);
    const std::string light = quoted(PEMLO_LIGHT_PROGRAM);
    ASSERT_EQ(runShell(light + " " + ply + " --lone", dir).status, 0);
    const RunResult lit =
        runShell("cd " + quoted(dir.string()) + " && cat " + ply + " | " + light + " - --lone", dir);
    ASSERT_EQ(lit.status, 0) << lit.err;
    EXPECT_EQ(readFile(dir / "mesh-light.csv"), readFile(dir / "g/plant-light.csv"));
    EXPECT_TRUE(fs::exists(dir / "mesh-lit.ply"));
    fs::remove_all(dir);
}

// A line per time on standard error with --progress (by default on a terminal), none otherwise.
TEST(GrowStreams, ProgressLinesComeOnlyWhenAskedOrOnATerminal)
{
    const fs::path dir = freshFolder("progress");
    const std::string out = " --formats csv --time 20 --time 50 --out " + quoted((dir / "out").string());
    struct Case {
        const char* name;
        std::string command;
        std::size_t lines;
    };
    const Case cases[] = {
        {"standard error to a file", grow + out, 0},
        {"--progress", grow + out + " --progress", 2},
        {"--progress --no-output", grow + " --no-output --time 20 --time 50 --progress", 2},
        // `script` gives the program a terminal; what it prints comes back on script's output.
        {"a terminal", "script -qec " + quoted(grow + out) + " /dev/null", 2},
        {"a terminal and --quiet", "script -qec " + quoted(grow + out + " --quiet") + " /dev/null", 0},
    };
    for (const Case& c : cases) {
        const RunResult r = runShell(c.command, dir);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        const std::vector<std::string> lines = linesWith(r.err + r.out, "grown (");
        EXPECT_EQ(lines.size(), c.lines) << c.name << "\n" << r.err;
        if (lines.size() == 2) {
            EXPECT_NE(lines[0].find("time 20 grown (1 of 2)"), std::string::npos) << lines[0];
            EXPECT_NE(lines[1].find("time 50 grown (2 of 2)"), std::string::npos) << lines[1];
        }
    }
    EXPECT_EQ(runShell(grow + out + " --progress --quiet", dir).status, 2);
    fs::remove_all(dir);
}

// The example's leaves outgrow its bend tables by time 400: said also when nothing is written.
TEST(GrowStreams, NoOutputStillWarnsOfWhatGrew)
{
    const fs::path dir = freshFolder("no-output");
    const RunResult written =
        runGrow({"--time", "50", "--time", "400", "--formats", "csv", "--out", (dir / "out").string()}, dir);
    const RunResult timed = runGrow({"--time", "50", "--time", "400", "--no-output"}, dir);
    ASSERT_EQ(timed.status, 0) << timed.err;
    const std::vector<std::string> warnings = linesWith(written.err, "warning:");
    ASSERT_FALSE(warnings.empty()) << "the example no longer warns: choose a run that does\n" << written.err;
    EXPECT_EQ(linesWith(timed.err, "warning:"), warnings) << timed.err;
    fs::remove_all(dir);
}

// The free-space check's estimate holds what the run writes, and is not far above it: a summary alone is
// counted in kilobytes.
TEST(GrowStreams, TheSpaceEstimateFollowsWhatTheRunWrites)
{
    const fs::path dir = freshFolder("estimate");
    const std::vector<double> times = {10, 20, 35, 50, 70, 90};
    for (const int plants : {1, 25}) {
        const grow::Stand stand = grow::makeStand(plant::PlantDescription(), plants);
        for (const grow::OutputFormat& f : grow::outputFormats()) {
            const fs::path out = dir / f.name;
            const RunResult r = runGrow(
                {"--plants", std::to_string(plants), "--formats", f.name, "--out", out.string()}, dir);
            ASSERT_EQ(r.status, 0) << f.name << "\n" << r.err;
            double written = 0.0;
            for (const auto& e : fs::directory_iterator(out)) written += static_cast<double>(e.file_size());
            const double estimate = grow::estimateRun(stand, times, {f.name}).bytes;
            EXPECT_GE(estimate, written) << f.name << " at " << plants << " plants";
            EXPECT_LE(estimate, 4.0 * written + 2.5e5) << f.name << " at " << plants << " plants";
            fs::remove_all(out);
        }
    }
    EXPECT_LT(grow::estimateRun(grow::makeStand(plant::PlantDescription(), 1), times, {"summary"}).bytes,
              1e6);
    fs::remove_all(dir);
}

// Hundreds of outputs under 64 descriptors: a per-time run writes every file.
TEST(GrowStreams, APerTimeRunOfManyTimesNeedsFewDescriptors)
{
    const fs::path dir = freshFolder("descriptors");
    std::string command =
        "ulimit -n 64 && " + grow + " --per-time --formats ply,obj --out " + quoted((dir / "out").string());
    for (int t = 1; t <= 120; ++t) command += " --time " + std::to_string(t);
    const RunResult r = runShell(command, dir);
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir / "out")) files += e.path().filename().string()[0] != '.';
    EXPECT_EQ(files, 360u);
    fs::remove_all(dir);
}

// A run killed outright (SIGKILL) leaves its temporaries; the next run into the folder removes and names
// them.
TEST(GrowStreams, TheNextRunRemovesAndNamesWhatAKilledRunLeft)
{
    const fs::path dir = freshFolder("killed");
    const fs::path out = dir / "out";
    fs::create_directories(out);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execl(PEMLO_GROW_PROGRAM, PEMLO_GROW_PROGRAM, "--plants", "3000", "--formats", "ply,csv", "--out",
              out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::vector<std::string> left;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (left.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        left.clear();
        for (const auto& e : fs::directory_iterator(out))
            if (e.path().filename().string().find(".tmp-") != std::string::npos) left.push_back(e.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(left.size(), 2u) << "no temporary appeared";
    const RunResult r = runGrow({"--formats", "csv", "--time", "20", "--out", out.string()}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& path : left) {
        EXPECT_FALSE(fs::exists(path)) << path;
        EXPECT_NE(r.err.find(path), std::string::npos) << "not named: " << path << "\n" << r.err;
    }
    fs::remove_all(dir);
}

}  // namespace
