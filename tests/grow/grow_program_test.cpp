// pemlo-grow run as a user runs it: its refusals, hostile runs that must change no file, and its messages.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/grow/GrowRun.h"

namespace {

using namespace growtest;

// Each case runs the program once with one bad input and checks three things: the exit status,
// fragments of standard error, and that the output folder was not created. In the table a file or
// plug-in that cannot be used ends with 1, and a command line that cannot be accepted ends with 2,
// so a new case has to pick its status by that split.
TEST(GrowProgram, RefusalsSayWhyAndLeaveNoOutput)
{
    const fs::path dir = freshFolder("refusals");
    const fs::path badParams = dir / "bad.param";
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before a run reads it. This one file serves two cases: as a parameter file with a word where
    // a number belongs, and as a plug-in path that exists but is no shared library.
    std::ofstream(badParams) << "leaf_max three\n";
    const fs::path badValue = dir / "value.json";
    std::ofstream(badValue) << R"({"leaf": {"elements": "many"}})";
    const fs::path unknownKey = dir / "unknown.json";
    std::ofstream(unknownKey) << R"({"leaves": 3})";
    const fs::path notJson = dir / "broken.json";
    // The text stops after the colon, so the parser meets the end of the file where a value should
    // be.
    std::ofstream(notJson) << "{\"plastochron\": ";
    const fs::path tooManyTillers = dir / "tillers.json";
    std::ofstream(tooManyTillers) << R"({"tillers": {"count": 10}})";
    const fs::path oldKey = dir / "old.json";
    std::ofstream(oldKey) << R"({"leaf": {"element_length": 0.6}})";
    const fs::path fallingRanks = dir / "ranks.json";
    // Three ranks and three values, so the counts agree and only the order 1, 5, 3 is wrong.
    std::ofstream(fallingRanks) << R"({"leaf": {"length": {"ranks": [1, 5, 3], "values": [6, 20, 10]}}})";
    const fs::path shortValues = dir / "values.json";
    // Two ranks but one value: the ranks rise properly, which leaves the differing lengths as the
    // only fault.
    std::ofstream(shortValues) << R"({"leaf": {"width": {"ranks": [1, 5], "values": [0.5]}}})";
    const fs::path badListValue = dir / "list.json";
    // The message must quote the whole list, [20,200], and not just the entry that is out of
    // range.
    std::ofstream(badListValue) << R"({"leaf": {"insertion_angle": [20, 200]}})";

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        // Fragments that must each occur somewhere in standard error; their order and the text
        // between them are not checked.
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"missing plug-in",
         {"--plugin", (dir / "nowhere/libPemlo.so.0").string()},
         1,
         {"no plug-in file at", "nowhere/libPemlo.so.0", "No such file"}},
        {"plug-in that will not load",
         {"--plugin", badParams.string()},
         1,
         {"exists but will not load", "bad.param"}},
        {"library without StartPlugin",
         {"--plugin", PEMLO_LIBRARY_WITHOUT_ENTRY},
         1,
         {"has no StartPlugin", "undefined symbol"}},
        {"missing parameter file",
         {"--params", (dir / "absent.param").string()},
         1,
         {"could not use its parameter file", "PemloPlugin: ", "absent.param"}},
        {"malformed parameter file", {"--params", badParams.string()}, 1, {"PemloPlugin: ", "bad.param"}},
        {"plant value of the wrong kind",
         {"--plant", badValue.string()},
         1,
         {"value.json", "\"leaf.elements\"", "\"many\""}},
        {"unknown plant key", {"--plant", unknownKey.string()}, 1, {"unknown key \"leaves\""}},
        {"plant file that is not JSON",
         {"--plant", notJson.string()},
         1,
         {"broken.json", "is not valid JSON"}},
        {"tillers without phytomers to grow from",
         {"--plant", tooManyTillers.string()},
         1,
         {"\"tillers.count\"", "\"main_stem.phytomers\""}},
        {"missing plant file",
         {"--plant", (dir / "absent.json").string()},
         1,
         {"absent.json", "cannot be opened"}},
        {"a key of earlier plant files",
         {"--plant", oldKey.string()},
         1,
         {"\"leaf.element_length\" is no longer read", "\"leaf.length\""}},
        {"ranks that do not rise",
         {"--plant", fallingRanks.string()},
         1,
         {"\"leaf.length.ranks\" must be rising", "[1,5,3]"}},
        {"ranks without a value each",
         {"--plant", shortValues.string()},
         1,
         {"\"leaf.width\" needs \"ranks\" and \"values\""}},
        {"a value by rank out of range",
         {"--plant", badListValue.string()},
         1,
         {"\"leaf.insertion_angle\" must be", "[20,200]"}},
        {"negative time", {"--time", "-5"}, 2, {"--time", "--help"}},
        {"unknown flag", {"--frobnicate"}, 2, {"--frobnicate", "--help"}},
        {"flags that exclude each other",
         {"--no-plugin", "--plugin", "x.so"},
         2,
         {"--no-plugin", "--plugin"}},
        {"leaf elements out of range", {"--leaf-elements", "0"}, 2, {"--leaf-elements"}},
        {"flags asking for more tillers than phytomers", {"--tillers", "10"}, 2, {"\"tillers.count\"", "10"}},
    };
    for (const Case& c : cases) {
        // The test never makes this folder itself, so if it exists after a run, the program made
        // it. All cases share the path, so a case that leaves it behind makes the later ones fail
        // as well; look at the first failure.
        const fs::path out = dir / "out";
        std::vector<std::string> args = c.args;
        args.push_back("--out");
        args.push_back(out.string());
        const RunResult r = runGrow(args, dir);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        for (const std::string& m : c.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << c.name << ": " << m << "\n" << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    fs::remove_all(dir);
}

// Help must go to standard output with status 0, unlike the refusals, which are read from standard
// error. The words cover flags, output file names and the examples heading, so renaming one of
// them in the program means changing this list too.
TEST(GrowProgram, HelpExplainsTheRunAndTheFiles)
{
    const fs::path dir = freshFolder("help");
    const RunResult r = runGrow({"--help"}, dir);
    EXPECT_EQ(r.status, 0);
    for (const char* words :
         {"--params", "--plugin", "--time", "--out", "--plant", "--formats", "--summary", "plant.svg",
          "plant.glb", "plant.ply", "elements.csv", "summary.json", "Examples"}) {
        EXPECT_NE(r.out.find(words), std::string::npos) << words;
    }
    fs::remove_all(dir);
}

// The four plant flags each set their own field, over the built-in plant and over a plant file alike,
// and the plant grows as one whose file gives the same value.
TEST(GrowProgram, ThePlantFlagsSetTheirFieldOverThePlantFile)
{
    const fs::path dir = freshFolder("plant-flags");
    const fs::path file = dir / "plant.json";
    // Each value differs from the one its flag sets below (8 against 6, 1 against 2, 4 against
    // 6.5, 9 against 12), so a flag that failed to override the file would show.
    std::ofstream(file) << R"({"main_stem": {"phytomers": 8}, "tillers": {"count": 1}, "plastochron": 4,
                               "leaf": {"elements": 9}})";
    struct Case {
        const char* flag;
        const char* value;
        const char* pointer;  // in the printed plant
        const char* asFile;   // the same value as a plant file gives it
    };
    const Case cases[] = {
        {"--phytomers", "6", "/main_stem/phytomers", R"({"main_stem": {"phytomers": 6}})"},
        {"--tillers", "2", "/tillers/count", R"({"tillers": {"count": 2}})"},
        {"--plastochron", "6.5", "/plastochron", R"({"plastochron": 6.5})"},
        {"--leaf-elements", "12", "/leaf/elements", R"({"leaf": {"elements": 12}})"},
    };
    // Takes the arguments by value, so the added flag does not reach the caller's list. Parsing
    // runs with exceptions off: output that is not JSON gives a discarded value instead of
    // throwing.
    const auto printed = [&](std::vector<std::string> args) {
        args.push_back("--print-plant");
        const RunResult r = runGrow(args, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        return nlohmann::json::parse(r.out, nullptr, false);
    };
    // Runs without plug-in and output files up to time 40 and returns the text that describes the
    // grown geometry, so that two plants can be compared by what they grew.
    const auto grownCounts = [&](std::vector<std::string> args) {
        for (const char* a : {"--no-plugin", "--no-output", "--time", "40"}) args.push_back(a);
        const RunResult r = runGrow(args, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        // The cut is at the first " in " of the whole output, since the elapsed time after it
        // differs from run to run. If " in " is absent, find gives npos and the full output is
        // returned.
        return r.out.substr(
            0, r.out.find(" in "));  // "geometry pass: N elements on M axes ..." without the time
    };
    const nlohmann::json builtIn = printed({});
    const nlohmann::json fromFile = printed({"--plant", file.string()});
    for (const Case& c : cases) {
        const nlohmann::json::json_pointer field(c.pointer);
        // Runs each flag over both bases: the built-in plant with no extra arguments, and the
        // plant file with its --plant arguments.
        for (const auto& [base, args] :
             {std::pair{builtIn, std::vector<std::string>{}},
              std::pair{fromFile, std::vector<std::string>{"--plant", file.string()}}}) {
            std::vector<std::string> flagged = args;
            flagged.push_back(c.flag);
            flagged.push_back(c.value);
            // Starts from the whole base plant and changes just the flag's field, so a flag that
            // also disturbed another field fails. With --phytomers 6 over the file, the result
            // must have 6 phytomers and still 1 tiller, plastochron 4 and 9 leaf elements.
            nlohmann::json expected = base;
            expected[field] = nlohmann::json::parse(c.value);
            EXPECT_EQ(printed(flagged), expected)
                << c.flag << " " << c.value << (args.empty() ? "" : " over a file");
        }
        // Opening the stream truncates the file, so each flag's case replaces the previous one.
        const fs::path same = dir / "same.json";
        std::ofstream(same) << c.asFile;
        EXPECT_EQ(grownCounts({c.flag, c.value}), grownCounts({"--plant", same.string()})) << c.flag;
        // Equality alone would also hold if flag and file were both ignored; this shows that the
        // value really changes what grows.
        EXPECT_NE(grownCounts({c.flag, c.value}), grownCounts({})) << c.flag << " grows the default plant";
    }
    fs::remove_all(dir);
}

// Without --time the run grows to the series the help and docs/grow.md give.
TEST(GrowProgram, WithoutATimeTheRunGrowsToTheDefaultSeries)
{
    const fs::path dir = freshFolder("default-times");
    const RunResult help = runGrow({"--help"}, dir);
    // The series is checked twice, here as the help prints it and below as a run uses it, so the
    // two cannot drift apart unnoticed.
    EXPECT_NE(help.out.find("[default: 10 20 35 50 70 90]"), std::string::npos) << help.out;
    const RunResult r =
        runGrow({"--no-plugin", "--formats", "summary", "--out", (dir / "out").string()}, dir);
    // Stops the test here on failure, because the next line needs the summary file that only a
    // successful run leaves.
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json summary = nlohmann::json::parse(readFile(dir / "out" / "summary.json"));
    std::vector<double> times;
    for (const nlohmann::json& t : summary.at("times")) times.push_back(t.at("time").get<double>());
    // Exact comparison of doubles is sound here because these whole numbers are represented
    // exactly.
    EXPECT_EQ(times, (std::vector<double>{10, 20, 35, 50, 70, 90}));
    fs::remove_all(dir);
}

// Pins the size of the default plant at time 90. One plant has 10 + 15 + 750 = 775 elements on 1 +
// 3 + 25 = 29 axes, so four have 3100 on 116. A change to the built-in plant changes these
// numbers, and the text searched for below with them.
TEST(GrowProgram, StandWithoutThePluginCountsElementsPerSecond)
{
    const fs::path dir = freshFolder("stand");
    const RunResult r = runGrow({"--no-plugin", "--no-output", "--plants", "4", "--time", "90"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // Four plants of 10 stem, 3 x 5 tiller and 25 x 30 leaf elements.
    EXPECT_NE(r.out.find("geometry pass: 3100 elements on 116 axes of 4 plants"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("elements/second"), std::string::npos) << r.out;
    // The loading message must be absent: with --no-plugin the run has to do its geometry pass
    // without reporting a plug-in load.
    EXPECT_EQ(r.out.find("loading PemloPlugin"), std::string::npos) << r.out;
    fs::remove_all(dir);
}

// The files of an earlier run, each with content of its own, to check that a failed run keeps them.
std::map<std::string, std::string> plantOldFiles(const fs::path& out)
{
    std::map<std::string, std::string> old;
    fs::create_directories(out);
    for (const char* name : {"plant.svg", "plant.gltf", "plant.obj", "plant.mtl", "elements.csv"}) {
        // The content carries the file's own name, so files swapped with one another would be
        // noticed, not only files overwritten. The returned map has the same form as that of
        // filesIn, which lets a test compare the two directly.
        old[name] = std::string("old ") + name + "\n";
        std::ofstream(out / name) << old[name];
    }
    return old;
}

// Every file in `out` with its content, temporary ones included.
std::map<std::string, std::string> filesIn(const fs::path& out)
{
    std::map<std::string, std::string> files;
    // Looks at the top level of the folder only; what lies inside a subfolder is not listed.
    for (const fs::directory_entry& e : fs::directory_iterator(out)) {
        // Only regular files are read. A folder has no content to read, and opening a pipe for
        // reading would block with no writer, so such entries get a fixed placeholder and still
        // count by name.
        files[e.path().filename().string()] =
            e.is_regular_file() ? readFile(e.path()) : std::string("<not a file>");
    }
    return files;
}

// Each run here must end with 1, say why, and leave a folder of older results exactly as it was.
// The inputs are extreme rather than malformed: overflowing numbers, huge sizes, devices and a
// plug-in that throws.
TEST(GrowProgram, HostileRunsSayWhyExitOneAndChangeNoFile)
{
    const fs::path dir = freshFolder("hostile");
    const fs::path hugeNumber = dir / "huge.json";
    // 1e400 is well-formed JSON but lies beyond the largest double, about 1.8e308.
    std::ofstream(hugeNumber) << R"({"main_stem":{"phytomers":1e400}})";
    // Laws the plug-in accepts but whose results overflow.
    std::string params = readFile(PEMLO_EXAMPLE_PARAMS);
    const fs::path overflowing = dir / "overflow.param";
    const std::string share = "zone_share 0.7\n";
    // 3e38 is just below the largest single-precision number, about 3.4e38, so the value itself
    // still fits while arithmetic on it can overflow. The replaced line must stand in the example
    // file word for word: otherwise find returns npos and replace throws, which fails the test
    // instead of running an unchanged file.
    std::ofstream(overflowing) << params.replace(params.find(share), share.size(), "zone_share 3e38\n");

    // Sparse: 100 MB of nothing, far more than a parameter file holds.
    const fs::path hugeParams = dir / "huge.param";
    // The file has to exist before it can be resized, so it is created empty first.
    std::ofstream(hugeParams).close();
    // 100u << 20 is 104857600 bytes, above the 64 MiB (67108864 bytes) that the refusal names.
    fs::resize_file(hugeParams, 100u << 20);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> messages;
        const char* inTheWay;  // a folder made at this output's name first
    };
    // The two stand cases are refused for their size. At time 90 a default plant has 775 elements,
    // so 20000 plants come to 15.5 million, which the binary glTF case needs to pass 4 GiB; a
    // smaller default plant could bring it under that limit.
    const Case cases[] = {
        {"plant file number out of range", {"--plant", hugeNumber.string()}, {"huge.json", "1e400"}, nullptr},
        {"StartPlugin throwing what is not a standard exception",
         {"--plugin", PEMLO_THROWING_PLUGIN},
         {"StartPlugin failed", "not a standard one"},
         nullptr},
        {"stand too large to write",
         {"--plants", "1000000"},
         {"refused", "element rows", "--max-elements"},
         nullptr},
        {"binary glTF past its 4 GiB",
         {"--plants", "20000", "--time", "90"},
         {"refused", "plant.glb", "4 GiB"},
         nullptr},
        {"time beyond single precision", {"--time", "1e308"}, {"--time", "single precision"}, nullptr},
        {"parameter file that is a device",
         {"--params", "/dev/null"},
         {"/dev/null", "a device", "pemlo-check"},
         nullptr},
        {"parameter file of 100 MB",
         {"--params", hugeParams.string()},
         {"huge.param", "larger than 64 MiB"},
         nullptr},
        {"geometry that is not finite",
         {"--params", overflowing.string()},
         {"not finite", "leaf 1 of main stem", "No file was written", "pemlo-check", "overflow.param"},
         nullptr},
        {"a folder in the way of one output",
         {},
         {"plant.obj", "a folder is in the way", "no file was changed"},
         "plant.obj"},
    };
    for (const Case& c : cases) {
        const fs::path out = dir / "out";
        // The folder is built anew for each case, so a file changed by one case cannot hide or
        // cause a failure in the next.
        fs::remove_all(out);
        const std::map<std::string, std::string> old = plantOldFiles(out);
        if (c.inTheWay != nullptr) {
            // The old file goes first, because a folder cannot be created where a file of that
            // name stands.
            fs::remove(out / c.inTheWay);
            fs::create_directory(out / c.inTheWay);
        }
        // Taken after the blocking folder is in place, so the comparison also expects that folder
        // to remain, listed under its placeholder.
        const std::map<std::string, std::string> before = filesIn(out);
        std::vector<std::string> args = c.args;
        args.push_back("--out");
        args.push_back(out.string());
        const RunResult r = runGrow(args, dir);
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
        for (const std::string& m : c.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << c.name << ": " << m << "\n" << r.err;
        // Compares names and contents together: a changed file, a missing one and a leftover
        // temporary one all make the maps differ.
        EXPECT_EQ(filesIn(out), before) << c.name;
    }
    // A failed run into folders it had to make leaves none of them.
    const RunResult r =
        runGrow({"--params", overflowing.string(), "--out", (dir / "made/for/it/").string()}, dir);
    EXPECT_EQ(r.status, 1) << r.err;
    // Looking at the outermost folder is enough, since the nested ones cannot exist without it.
    EXPECT_FALSE(fs::exists(dir / "made"));
    fs::remove_all(dir);
}

// Here the output's name is already taken by something that must not be replaced: an input, a
// pipe, the run's own standard output, another output or a folder. The state is rebuilt before
// each case and examined in full afterwards, whichever case ran, so a refusal that still damages
// something unrelated is caught too.
TEST(GrowProgram, AnOutputOverAnInputAPipeOrTheProgramsOwnOutputIsRefusedAndNothingChanges)
{
    const fs::path dir = freshFolder("not-replaced");
    const fs::path out = dir / "out";
    const fs::path params = dir / "own.param";
    const std::string paramsText = readFile(PEMLO_EXAMPLE_PARAMS);
    // A usable plant, because one case reads out/summary.json as its plant file while also asking
    // for a summary at that same path.
    const std::string plantText = R"({"main_stem":{"phytomers":4}})";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> messages;
    };
    // The standard output case depends on runGrow sending the program's output to stdout.txt in
    // the folder it is given; renaming that file there would make this case test nothing.
    const Case cases[] = {
        {"summary over the parameter file",
         {"--params", params.string(), "--summary", params.string()},
         {"own.param", "input file"}},
        {"summary over the parameter file through a link",
         {"--params", params.string(), "--summary", (dir / "link.param").string()},
         {"link.param", "input file"}},
        {"plant file among the outputs",
         {"--plant", (out / "summary.json").string(), "--formats", "csv,summary"},
         {"summary.json", "input file"}},
        {"a pipe at an output's name", {"--formats", "csv,svg"}, {"plant.svg", "not a regular file"}},
        {"summary through a link to a pipe",
         {"--summary", (dir / "pipe-link.json").string()},
         {"pipe-link.json", "not a regular file"}},
        {"summary into the program's own standard output",
         {"--summary", (dir / "stdout.txt").string()},
         {"stdout.txt", "standard"}},
        {"summary over another output",
         {"--formats", "csv", "--summary", (out / "elements.csv").string()},
         {"elements.csv", "twice"}},
        {"summary where a folder stands",
         {"--formats", "csv", "--summary", (dir / "sub").string()},
         {"sub", "a folder is in the way"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(out);
        fs::create_directories(out);
        std::ofstream(params) << paramsText;
        std::ofstream(out / "summary.json") << plantText;
        // Links and pipes are removed before they are made again, because creating either fails if
        // the name exists. In the first round there is nothing to remove, which fs::remove
        // accepts; on a link it removes the link and not its target.
        fs::remove(dir / "link.param");
        fs::create_symlink(params, dir / "link.param");
        fs::remove(dir / "pipe");
        // No process reads from this pipe, so a run that simply opened it for writing would hang
        // instead of failing.
        ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
        fs::create_directories(dir / "sub");
        fs::remove(dir / "pipe-link.json");
        fs::create_symlink(dir / "pipe", dir / "pipe-link.json");
        // Needs no removal first, since the whole output folder was deleted at the top of the
        // loop.
        ASSERT_EQ(mkfifo((out / "plant.svg").c_str(), 0600), 0);
        std::vector<std::string> args = c.args;
        // Every case but the pipe's writes no SVG, so that its own refusal is the one seen.
        if (std::find(args.begin(), args.end(), "--formats") == args.end())
            args.insert(args.end(), {"--formats", "csv"});
        args.insert(args.end(), {"--time", "20", "--out", out.string()});
        const RunResult r = runGrow(args, dir);
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
        for (const std::string& m : c.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << c.name << ": " << m << "\n" << r.err;
        EXPECT_EQ(readFile(params), paramsText) << c.name;
        // The link must still be a link: replacing it with a regular file would leave the
        // parameters intact and yet count as a change.
        EXPECT_TRUE(fs::is_symlink(dir / "link.param")) << c.name;
        EXPECT_TRUE(fs::is_fifo(dir / "pipe")) << c.name;
        EXPECT_TRUE(fs::is_symlink(dir / "pipe-link.json")) << c.name;
        EXPECT_TRUE(fs::is_fifo(out / "plant.svg")) << c.name;
        EXPECT_EQ(readFile(out / "summary.json"), plantText) << c.name;
        // Each case asks for CSV, whose own name is free in the folder, so its absence shows that
        // one refused output stops the others as well.
        EXPECT_FALSE(fs::exists(out / "elements.csv")) << c.name;
        // The two entries are the plant.svg pipe and summary.json put there by the setup.
        EXPECT_EQ(filesIn(out).size(), 2u) << c.name << ": no temporary file is left";
    }
    fs::remove_all(dir);
}

// The parameter file's name ends up in the written files, so bytes that are not UTF-8 could make
// them invalid. SVG and glTF are judged by outside validators, the summary by the exact bytes it
// must contain.
TEST(GrowProgram, AParameterFileNameThatIsNotUtf8StillGivesValidFiles)
{
    const fs::path dir = freshFolder("not-utf8");
    // The bytes FF and FE never occur in UTF-8. The space after them also ends the hex escape,
    // which would otherwise take in following letters that are hex digits.
    const fs::path params = dir / "bad\xff\xfe name.param";
    fs::copy_file(PEMLO_EXAMPLE_PARAMS, params);
    const RunResult r = runGrow({"--params", params.string(), "--time", "50", "--formats", "svg,gltf,summary",
                                 "--out", (dir / "out").string()},
                                dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // With --noout xmllint prints no document, only errors, and its status tells whether the file
    // parsed.
    const RunResult svg =
        runCommand(quoted(PEMLO_XMLLINT) + " --noout " + quoted((dir / "out/plant.svg").string()), dir);
    EXPECT_EQ(svg.status, 0) << svg.err;
    const RunResult gltf =
        runCommand(quoted(PEMLO_NODE) + " " + quoted(PEMLO_GLTF_VALIDATE_SCRIPT) + " " +
                       quoted(PEMLO_GLTF_VALIDATOR) + " " + quoted((dir / "out/plant.gltf").string()),
                   dir);
    EXPECT_EQ(gltf.status, 0) << gltf.out;
    // Each bad byte becomes one U+FFFD, written EF BF BD in UTF-8, so two bad bytes give two of
    // them and the rest of the name stays.
    EXPECT_NE(readFile(dir / "out/summary.json").find("bad\xef\xbf\xbd\xef\xbf\xbd name.param"),
              std::string::npos);
    fs::remove_all(dir);
}

// A link to an ordinary file that is no input is not refused, unlike the links to the parameter
// file or a pipe. The run must put a new file in place of the link and not write through it.
TEST(GrowProgram, AnOutputThatIsASymlinkIsReplacedAndWhatItPointsToKept)
{
    const fs::path dir = freshFolder("symlink");
    const fs::path out = dir / "out";
    fs::create_directories(out);
    std::ofstream(dir / "victim.txt") << "keep me\n";
    fs::create_symlink(dir / "victim.txt", out / "plant.svg");
    const RunResult r = runGrow({"--time", "20", "--formats", "svg", "--out", out.string()}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "victim.txt"), "keep me\n");
    EXPECT_FALSE(fs::is_symlink(out / "plant.svg"));
    EXPECT_EQ(filesIn(out).size(), 1u) << "no temporary file is left";
    fs::remove_all(dir);
}

// Starts the program directly with fork and exec, since the test needs its process id to signal it
// in the middle of writing. Afterwards the folder must equal the planted one: old contents kept,
// temporary files gone.
TEST(GrowProgram, SigtermWhileWritingRemovesTheTemporaryFiles)
{
    const fs::path dir = freshFolder("signal");
    const fs::path out = dir / "out";
    const std::map<std::string, std::string> old = plantOldFiles(out);
    // Both signals use the same folder without planting it again, so the second round also relies
    // on the first having left it intact.
    for (int signal : {SIGTERM, SIGINT}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            // The child's output is thrown away, so a large run does not mix its messages into the
            // test's own.
            dup2(devnull, 1);
            dup2(devnull, 2);
            // 1500 plants of 775 elements make over a million elements, so that writing lasts long
            // enough to be caught. The formats match the planted files, which puts all of the old
            // ones at stake.
            execl(PEMLO_GROW_PROGRAM, PEMLO_GROW_PROGRAM, "--plants", "1500", "--time", "90", "--formats",
                  "svg,gltf,obj,csv", "--out", out.c_str(), static_cast<char*>(nullptr));
            // Reached only if exec fails. _exit leaves at once, so the copied test process neither
            // runs on through the remaining tests nor performs the parent's exit handlers.
            _exit(127);
        }
        // Wait until it writes, then stop it.
        bool writing = false;
        // At most 2000 waits of 5 ms, so at least 10 seconds pass before the test gives up.
        for (int i = 0; i < 2000 && !writing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // A name starting with a dot marks a temporary file; none of the planted names does,
            // so one appearing means writing has begun.
            for (const auto& [name, content] : filesIn(out)) writing = writing || name[0] == '.';
        }
        // Expects rather than asserts, so that even on failure the child is still signalled and
        // waited for below.
        EXPECT_TRUE(writing) << "the run never started writing";
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        // The process must die of the signal itself, so that its parent can see why it ended.
        // Cleaning up and then exiting with an ordinary status, even 128 plus the signal number,
        // would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_EQ(filesIn(out), old) << signal;
    }
    fs::remove_all(dir);
}

// The plant's axes have categories 1, 2 and 3, so a leaf range of 7 to 9 matches none of them. The
// run must still succeed and only warn, naming the range and the categories in use.
TEST(GrowProgram, WarnsWhenNoAxisIsInTheLeafOrTillerRange)
{
    const fs::path dir = freshFolder("ranges");
    std::string params = readFile(PEMLO_EXAMPLE_PARAMS);
    const std::string ranges = "leaf_max 3\nleaf_min 3\n";
    params.replace(params.find(ranges), ranges.size(), "leaf_max 9\nleaf_min 7\n");
    const fs::path file = dir / "ranges.param";
    std::ofstream(file) << params;
    const RunResult r = runGrow(
        {"--params", file.string(), "--time", "50", "--formats", "csv", "--out", (dir / "out").string()},
        dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* words :
         {"warning: no axis of the plant falls in the parameter file's leaf range (7 to 9)",
          "main stem 1, tiller 2, leaf 3"}) {
        EXPECT_NE(r.err.find(words), std::string::npos) << words << "\n" << r.err;
    }
    // The tiller lines of the example were left alone and still match, so a warning about them
    // would be false.
    EXPECT_EQ(r.err.find("tiller range"), std::string::npos) << r.err;
    fs::remove_all(dir);
}

// Checks both directions: a warning appears when a range misses or wrongly takes in axes the plant
// has, and stays away when the plant has no such axes. The categories are main stem 1, tiller 2
// and leaf 3.
TEST(GrowProgram, CategoryWarningsFollowTheAxesThePlantHas)
{
    const fs::path dir = freshFolder("categories");
    const std::string example = readFile(PEMLO_EXAMPLE_PARAMS);
    // Writes a copy of the example with both range blocks replaced and returns its path. The case
    // table calls it while being built, so all files exist before the first run; the two cases
    // that share wide.param write the same text, and must keep doing so.
    const auto withRanges = [&](const std::string& name, const std::string& leaf, const std::string& tiller) {
        std::string params = example;
        const std::string leafRange = "leaf_max 3\nleaf_min 3\n";
        params.replace(params.find(leafRange), leafRange.size(), leaf);
        const std::string tillerRange = "tiller_max 2\ntiller_min 2\n";
        params.replace(params.find(tillerRange), tillerRange.size(), tiller);
        const fs::path file = dir / name;
        std::ofstream(file) << params;
        return file.string();
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> warnings;
        // Must not occur in standard error. In the first case the bare word "warning" rules out
        // warnings of other kinds too.
        std::vector<std::string> absent;
    };
    // A maximum of 0 below a minimum of 5 makes the tiller range empty, which is reported as
    // "none", and only if there are tillers. In the last case the colon right after "category 1"
    // shows that the list ends there and does not go on to tillers the plant lacks.
    const Case cases[] = {
        {"a plant without tillers and an empty tiller range",
         {"--tillers", "0", "--params",
          withRanges("none.param", "leaf_max 3\nleaf_min 3\n", "tiller_max 0\ntiller_min 5\n")},
         {},
         {"tiller range", "warning"}},
        {"a plant with tillers and an empty tiller range",
         {"--params", withRanges("empty.param", "leaf_max 3\nleaf_min 3\n", "tiller_max 0\ntiller_min 5\n")},
         {"falls in the parameter file's tiller range (none)"},
         {"leaf range"}},
        {"a leaf range that takes in the tillers and the main stem",
         {"--params", withRanges("wide.param", "leaf_max 3\nleaf_min 1\n", "tiller_max 2\ntiller_min 2\n")},
         {"leaf range (1 to 3) takes in the main stem's category 1 and the tillers' category 2: the plug-in "
          "bends, "
          "twists and shrinks those axes as if they were leaves"},
         {"tiller range"}},
        {"the same range on a plant without tillers",
         {"--tillers", "0", "--params",
          withRanges("wide.param", "leaf_max 3\nleaf_min 1\n", "tiller_max 2\ntiller_min 2\n")},
         {"leaf range (1 to 3) takes in the main stem's category 1:"},
         {"tillers' category", "tiller range"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // --out has to come last, because the path pushed next is its value.
        for (const char* a : {"--time", "50", "--formats", "csv", "--out"}) args.push_back(a);
        args.push_back((dir / "out").string());
        const RunResult r = runGrow(args, dir);
        // Warnings do not change the exit status.
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        if (!c.warnings.empty()) {
            EXPECT_NE(r.err.find("warning: "), std::string::npos) << c.name;
        }
        for (const std::string& w : c.warnings)
            EXPECT_NE(r.err.find(w), std::string::npos) << c.name << ": " << w << "\n" << r.err;
        for (const std::string& w : c.absent)
            EXPECT_EQ(r.err.find(w), std::string::npos) << c.name << ": " << w << "\n" << r.err;
    }
    fs::remove_all(dir);
}

// Both kinds of problem must lead the user to pemlo-check with the file's full path, but
// differently: a rejected file ends the run with 1 and a message on standard error, while an empty
// table lets it finish with 0 and a note on standard output.
TEST(GrowProgram, AParameterFileWithAProblemPointsToTheChecker)
{
    const fs::path dir = freshFolder("checker");
    std::string params = readFile(PEMLO_EXAMPLE_PARAMS);
    // The number after the name counts the rows that follow. The replacement therefore gives 0 and
    // drops all three rows, which keeps the file well-formed with an empty table.
    const std::string table = "bend_angle 3\n0 0\n20 45\n60 90\n";
    const fs::path emptyTable = dir / "empty.param";
    std::ofstream(emptyTable) << params.replace(params.find(table), table.size(), "bend_angle 0\n");
    const fs::path rejected = dir / "bad.param";
    std::ofstream(rejected) << "leaf_max three\n";
    struct Case {
        const char* name;
        fs::path file;
        int status;
        std::string message;
        bool onStandardError;
    } cases[] = {
        {"a file the plug-in rejects", rejected, 1, "Run 'pemlo-check " + rejected.string() + "'", true},
        {"a file with an empty table", emptyTable, 0,
         "bend_angle table is empty: run 'pemlo-check " + emptyTable.string() + "'", false},
    };
    for (const Case& c : cases) {
        const RunResult r = runGrow({"--params", c.file.string(), "--time", "50", "--formats", "csv", "--out",
                                     (dir / "out").string()},
                                    dir);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        // Searches only the stream the case names, so a message sent to the wrong one fails; both
        // are printed to help find it.
        EXPECT_NE((c.onStandardError ? r.err : r.out).find(c.message), std::string::npos) << c.name << "\n"
                                                                                          << r.err << r.out;
    }
    fs::remove_all(dir);
}

}  // namespace
