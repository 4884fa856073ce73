// Every program that writes, attacked: devices, pipes, its own inputs, names given twice, planted links, a
// full standard output, hostile inputs. Each row says how the run ends and what it may leave; everything else
// in the folder must stand as it stood, byte for byte, with no temporary file left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/writers/HostileRun.h"

namespace {

using namespace hostile;

// The value must be a path that still resolves after runIn() has changed into the case folder:
// execv() takes it as it stands and does not search PATH. The three strings live at namespace
// scope because Case refers to them by reference.
const std::string fitProgram = PEMLO_FIT_PROGRAM;
const std::string checkProgram = PEMLO_CHECK_PROGRAM;
const std::string growProgram = PEMLO_GROW_PROGRAM;

// A row is filled by position, so the order of the fields is part of every table below. Trailing
// fields can be left out, but a row that sets needsDevices has to spell out the ones before it,
// hence the `{}, "", true` endings.
struct Case {
    const char* name;
    // A reference, so it must be bound to one of the constants above. A string literal here would
    // make a temporary that is gone by the time runCases() reads the row.
    const std::string& program;
    std::vector<std::string> args;
    // RunResult holds -1 when a signal ended the program, so a crash fails the row whichever exit
    // code it names.
    int status;                              // the exit status expected
    // Plain substrings, and every one must be found. When stdoutTo is set nothing is read back
    // from standard output, so the text must then be in standard error.
    std::vector<std::string> messages = {};  // each in standard error, or in a report on standard output
    // Paths relative to the case folder, matched whole: a new folder needs its own entry beside
    // the file in it, as in "out" and "out/elements.csv". An entry permits a change without
    // demanding one, and does not excuse a file that disappears.
    std::vector<std::string> written = {};   // files the run may make or change
    // Opened without being created, so the name must already stand in the case folder. Left empty,
    // the output is captured and searched for the messages.
    const char* stdoutTo = "";               // a name in the folder standard output goes to
    bool needsDevices = false;
};

// Each test gets its own root, with one numbered folder per run below it. runIn() puts its capture
// files beside the case folder, that is in the root, so they do not show up in the snapshots.
class HostileWriters : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time apart. Removing the folder
        // first clears what an earlier process with the same id may have left.
        root = fs::path(testing::TempDir()) / ("pemlo-hostile-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // The inputs every case finds: a small set of midribs, a leaf table, a
    // parameter file, a pipe, a hard link to an input, and device nodes where permitted.
    fs::path caseFolder(int index)
    {
        // The index must be new within a test, since earlier folders stay until TearDown() and
        // creating the links a second time would throw.
        const fs::path dir = root / std::to_string(index);
        fs::create_directories(dir / "sub");
        writeFile(dir / "midribs.csv", "leaf,x,y\na,0,0\na,1,1\na,2,1\nb,0,0\nb,1,1\nb,2,0\n");
        writeFile(dir / "leaves.csv", "leaf,age,plant\na,1,p\nb,3,q\n");
        writeFile(dir / "b.param", readFile(PEMLO_EXAMPLE_PARAMS));
        // An output that already exists: a refused run must leave these bytes alone, while a
        // successful run may replace them.
        writeFile(dir / "old.param", "the old fitted file\n");
        writeFile(dir / "victim.txt", "a file a planted link points at\n");
        static const char nul[] = "leaf,x,y\na,0,0\na,1,1\na,0\0.95,1\n";
        writeFile(dir / "nul.csv", std::string(nul, sizeof nul - 1));
        // 3e9 is an ordinary floating-point number but lies above 2147483647, the largest 32-bit
        // signed integer, which the expected message names.
        writeFile(dir / "age-3e9.csv", "leaf,age,plant\na,3e9,p\nb,3,q\n");
        writeFile(dir / "age-1e31.csv", "leaf,age,plant\na,1e31,p\nb,3,q\n");
        // The target is relative, so it resolves inside the case folder. The snapshot records the
        // link by its target and victim.txt by its bytes, so writing through the link and
        // replacing the link show up as two different changes.
        fs::create_symlink("victim.txt", dir / "out.param.part");
        writeFile(dir / "deep.json",
                  "{\"plastochron\": " + std::string(80000, '[') + std::string(80000, ']') + "}");
        // 1 << 20 is 1048576, the byte count the "(cut, 1048576 bytes in all)" messages must give.
        writeFile(dir / "long-key.json", "{\"" + std::string(1 << 20, 'k') + "\": 1}");
        writeFile(dir / "long-value.json",
                  "{\"leaf\": {\"elements\": \"" + std::string(1 << 20, 'v') + "\"}}");
        // With the pattern "n-{group}.param" the 300 letters make a name of 2 + 300 + 6 = 308
        // bytes, the length the refusal must report.
        writeFile(dir / "long-group.csv", "leaf,age,plant\na,1,p\nb,3," + std::string(300, 'g') + "\n");
        writeFile(dir / "escape-leaf.csv",
                  "leaf,x,y\n\x1b[2J\xc2\x9b"
                  "2Ja,0,0\n");
        writeFile(dir / "long-leaf.csv", "leaf,x,y\n" + std::string(1 << 20, 'L') + ",0,0\n");
        // The two names share one file but no path text, so comparing names cannot tell that this
        // output is an input.
        fs::create_hard_link(dir / "midribs.csv", dir / "midribs-link.csv");
        // Nothing reads from this pipe, so a program that simply opened it for writing would
        // block, and runIn() would wait for it without a time limit.
        mkfifo((dir / "pipe").c_str(), 0644);
        // On Linux these are the numbers of /dev/null and /dev/full; writing to the second fails
        // with "No space left on device". Making nodes usually needs privileges, so the result is
        // kept for runCases() to decide which rows can run.
        devices = makeDevice(dir / "null", 1, 3) && makeDevice(dir / "full", 1, 7);
        return dir;
    }

    // The checks are non-fatal, so one failing row does not hide the rows after it; the row's name
    // in each message tells them apart.
    void runCases(const std::vector<Case>& cases)
    {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const fs::path dir = caseFolder(static_cast<int>(i));
            // This can be asked only after caseFolder(), which is what sets the flag.
            if (c.needsDevices && !devices) {
                std::cout << "[ SKIPPED ] " << c.name << ": device nodes cannot be made here\n";
                continue;
            }
            // Taken once all inputs exist and just before the run, so that any difference later is
            // the program's doing.
            const Snapshot before = snapshot(dir);
            // The full path is used because the child opens it after changing folder; an empty
            // string tells runIn() to capture the output instead.
            const std::string stdoutPath = *c.stdoutTo ? (dir / c.stdoutTo).string() : "";
            const RunResult r = runIn(dir, c.program, c.args, stdoutPath);
            EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
            for (const std::string& m : c.messages) {
                const std::string said = r.err + r.out;
                EXPECT_NE(said.find(m), std::string::npos) << c.name << ": no \"" << m << "\" in\n" << said;
            }
            // A hostile input is quoted, never repeated whole.
            EXPECT_LT(r.err.size(), 2000u) << c.name;
            // The second snapshot is taken after runIn() has waited for the program, so a
            // temporary file still present here is a leftover.
            EXPECT_EQ(changes(before, snapshot(dir), c.written), "") << c.name;
        }
    }

    fs::path root;
    // Written anew by each caseFolder() call.
    bool devices = false;
};

// Names are relative to the case folder, where the program runs. One start and 50 evaluations
// bound the search, so the rows that do reach the fit stay short.
std::vector<std::string> fitRun(std::vector<std::string> more, const std::string& midribs = "midribs.csv",
                                const std::string& leaves = "leaves.csv")
{
    std::vector<std::string> args{midribs, "--leaves", leaves, "--starts", "1", "--evaluations", "50"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The rows expect 1 for an input file that cannot be used and 2 for a refused output, a bad option
// value or a failed standard output. A row with no written files also shows that the refusal left
// nothing new, such as new.param.
TEST_F(HostileWriters, FitWritesAllOrNothingAndNeverOverAnInputADeviceOrAPipe)
{
    const char* refused = "no file was changed";
    // In the planted link row only out.param may change, so touching out.param.part or victim.txt
    // fails it. The two-spellings row relies on the folder sub existing: sub/../old.param then
    // leads to the same file as old.param.
    const std::vector<Case> cases = {
        {"a device as the fitted file",
         fitProgram,
         fitRun({"--out", "null"}),
         2,
         {"'null'", "not a regular file", refused},
         {},
         "",
         true},
        {"a pipe as the report",
         fitProgram,
         fitRun({"--out", "new.param", "--json", "pipe"}),
         2,
         {"'pipe'", "not a regular file", refused}},
        {"the midribs as the fitted file",
         fitProgram,
         fitRun({"--out", "midribs.csv"}),
         2,
         {"'midribs.csv'", "input file", refused}},
        {"the leaf table as the fitted file",
         fitProgram,
         fitRun({"--out", "leaves.csv"}),
         2,
         {"'leaves.csv'", "input file"}},
        {"the midribs as the report",
         fitProgram,
         fitRun({"--out", "new.param", "--json", "midribs.csv"}),
         2,
         {"'midribs.csv'", "input file"}},
        {"the leaf table as the plot",
         fitProgram,
         fitRun({"--out", "new.param", "--plot", "leaves.csv"}),
         2,
         {"'leaves.csv'", "input file"}},
        {"the base file as the report",
         fitProgram,
         fitRun({"--base", "b.param", "--out", "new.param", "--json", "b.param"}),
         2,
         {"'b.param'", "input file"}},
        {"a hard link to the midribs as the fitted file",
         fitProgram,
         fitRun({"--out", "midribs-link.csv"}),
         2,
         {"'midribs-link.csv'", "input file"}},
        {"one file as the fitted file and the report",
         fitProgram,
         fitRun({"--out", "old.param", "--json", "old.param"}),
         2,
         {"'old.param' twice", refused}},
        {"one file under two spellings",
         fitProgram,
         fitRun({"--out", "old.param", "--plot", "sub/../old.param"}),
         2,
         {"twice", refused}},
        {"an empty output name", fitProgram, fitRun({"--out", ""}), 2, {"empty name"}},
        {"a folder as the fitted file", fitProgram, fitRun({"--out", "sub"}), 2, {"'sub'", "folder"}},
        {"an output in a missing folder", fitProgram, fitRun({"--out", "none/new.param"}), 2, {"'none'"}},
        {"a planted link at the old temporary name is left alone",
         fitProgram,
         fitRun({"--out", "out.param"}),
         0,
         {},
         {"out.param"}},
        {"a new fitted file, report and plot",
         fitProgram,
         fitRun({"--out", "old.param", "--json", "report.json", "--plot", "sub/fit.svg"}),
         0,
         {},
         {"old.param", "report.json", "sub/fit.svg"}},
        {"a NUL byte inside a number",
         fitProgram,
         fitRun({"--out", "new.param"}, "nul.csv"),
         1,
         {"nul.csv line 4", "NUL byte"}},
        {"an age beyond what an age class counts",
         fitProgram,
         fitRun({"--out", "new.param"}, "midribs.csv", "age-3e9.csv"),
         1,
         {"line 2", "\"3e9\"", "2147483647"}},
        {"an age beyond 1e30",
         fitProgram,
         fitRun({"--out", "new.param"}, "midribs.csv", "age-1e31.csv"),
         1,
         {"line 2", "\"1e31\""}},
        {"a knot beyond 1e30",
         fitProgram,
         fitRun({"--out", "new.param", "--knots", "1,1e31"}),
         2,
         {"--knots", "'1e31'", "1e+30"}},
        {"a device as the midribs",
         fitProgram,
         fitRun({"--out", "new.param"}, "null"),
         1,
         {"'null'", "device"},
         {},
         "",
         true},
        {"a full standard output",
         fitProgram,
         fitRun({"--out", "new.param"}),
         2,
         {"standard output"},
         {"new.param"},
         "full",
         true},
        {"the help to a full disk", fitProgram, {"--help"}, 2, {"standard output"}, {}, "full", true},
        {"an option value of 5000 digits",
         fitProgram,
         fitRun({"--out", "new.param", "--elements", std::string(5000, '9')}),
         2,
         {"--elements", "(cut, "}},
        {"a fitted file's name longer than a file name may be",
         fitProgram,
         fitRun({"--out", std::string(256, 'n')}),
         2,
         {"256 bytes long", refused}},
        {"a group value longer than a file name may be, refused before the fit",
         fitProgram,
         fitRun({"--group-by", "plant", "--knot-count", "1", "--out", "n-{group}.param"}, "midribs.csv",
                "long-group.csv"),
         2,
         {"308 bytes long", refused}},
        {"a leaf id holding terminal controls",
         fitProgram,
         fitRun({"--out", "new.param"}, "escape-leaf.csv"),
         1,
         {"leaf \\x1b[2J\\u009b2Ja has no row"}},
        {"a leaf id of a megabyte",
         fitProgram,
         fitRun({"--out", "new.param"}, "long-leaf.csv"),
         1,
         {"long-leaf.csv line 2", "(cut, 1048576 bytes in all)"}},
    };
    runCases(cases);
}

// A device given as the file to check ends with 1, while an unusable plant file ends with 2,
// unlike in the grow program, where the same deep.json gives 1.
TEST_F(HostileWriters, CheckWritesItsPlotThroughTheOutputSetAndChecksStandardOutput)
{
    // The planted link is itself the plot's name here, so the link may change but victim.txt may
    // not. The /dev/zero row needs no privileges, as it uses the system's own node; reading it to
    // its end would never finish.
    const std::vector<Case> cases = {
        {"the template to a full disk",
         checkProgram,
         {"--template"},
         2,
         {"cannot write the standard output", "No space left"},
         {},
         "full",
         true},
        {"the JSON report to a full disk",
         checkProgram,
         {"--json", "b.param"},
         2,
         {"cannot write the standard output"},
         {},
         "full",
         true},
        {"the text report to a full disk",
         checkProgram,
         {"b.param"},
         2,
         {"cannot write the standard output"},
         {},
         "full",
         true},
        {"the help to a full disk", checkProgram, {"--help"}, 2, {"standard output"}, {}, "full", true},
        {"a template asked for as JSON", checkProgram, {"--template", "--json"}, 2, {"--template", "--json"}},
        {"an empty plot name", checkProgram, {"--plot", "", "b.param"}, 2, {"--plot", "empty"}},
        {"a device as the plot",
         checkProgram,
         {"--plot", "null", "b.param"},
         2,
         {"'null'", "not a regular file"},
         {},
         "",
         true},
        {"a pipe as the plot",
         checkProgram,
         {"--plot", "pipe", "b.param"},
         2,
         {"'pipe'", "not a regular file"}},
        {"the file checked as the plot",
         checkProgram,
         {"--plot", "sub/../b.param", "b.param"},
         2,
         {"input file"}},
        {"a planted link at a plot's name is replaced, not followed",
         checkProgram,
         {"--plot", "out.param.part", "b.param"},
         0,
         {},
         {"out.param.part"}},
        {"a plot and the report to a file",
         checkProgram,
         {"--plot", "sub/plot.svg", "b.param"},
         0,
         {},
         {"sub/plot.svg"}},
        {"a plant nested 80000 deep for the checker",
         checkProgram,
         {"--plant", "deep.json", "b.param"},
         2,
         {"deep.json", "more than 32 deep"}},
        {"a device as the file checked", checkProgram, {"null"}, 1, {"'null' is a device"}, {}, "", true},
        {"an endless device as the file checked, refused before a byte is read",
         checkProgram,
         {"/dev/zero"},
         1,
         {"'/dev/zero' is a device"}},
        {"a plot's name longer than a file name may be",
         checkProgram,
         {"--plot", std::string(256, 'n'), "b.param"},
         2,
         {"256 bytes long"}},
    };
    runCases(cases);
}

// This program reports a failed standard output with 1, where the other two use 2; here 2 stands
// for an option value refused outright. Most rows do not list "out", so even an empty output
// folder left after a refusal fails them.
TEST_F(HostileWriters, GrowRefusesHostilePlantsAndChecksStandardOutput)
{
    // The summary row lets out/elements.csv stand although the run fails, because the files may
    // already be in place when standard output fails. In the last row 3.4028235e38 exceeds the
    // largest float by less than half a step and would round down to it, so the limit has to be
    // tested in double precision.
    const std::vector<Case> cases = {
        {"the plant to a full disk",
         growProgram,
         {"--print-plant"},
         1,
         {"cannot write the standard output"},
         {},
         "full",
         true},
        {"a run's summary to a full disk",
         growProgram,
         {"--formats", "csv", "--out", "out"},
         1,
         {"cannot write the standard output"},
         {"out", "out/elements.csv"},
         "full",
         true},
        {"an empty plant name", growProgram, {"--plant", "", "--out", "out"}, 2, {"--plant", "empty"}},
        {"an empty output folder name", growProgram, {"--out", ""}, 2, {"--out", "empty"}},
        {"a folder as the plant file",
         growProgram,
         {"--plant", "sub", "--out", "out"},
         1,
         {"'sub'", "folder"}},
        {"a device as the plant file",
         growProgram,
         {"--plant", "null", "--out", "out"},
         1,
         {"'null'", "device"},
         {},
         "",
         true},
        {"a plant nested 80000 deep",
         growProgram,
         {"--plant", "deep.json", "--out", "out"},
         1,
         {"deep.json", "more than 32 deep"}},
        {"a key of a megabyte",
         growProgram,
         {"--plant", "long-key.json", "--out", "out"},
         1,
         {"long-key.json", "unknown key", "(cut, 1048576 bytes in all)"}},
        {"a value of a megabyte",
         growProgram,
         {"--plant", "long-value.json", "--out", "out"},
         1,
         {"long-value.json", "leaf.elements", "bytes in all)"}},
        {"a device as the output folder", growProgram, {"--out", "null"}, 1, {"'null'"}, {}, "", true},
        {"a device at an output's name",
         growProgram,
         {"--formats", "csv", "--out", ".", "--summary", "null"},
         1,
         {"'./null'", "not a regular file"},
         {},
         "",
         true},
        {"the parameter file as the summary",
         growProgram,
         {"--params", "b.param", "--formats", "csv", "--out", "out", "--summary", "b.param"},
         1,
         {"input file"}},
        {"the help to a full disk", growProgram, {"--help"}, 1, {"standard output"}, {}, "full", true},
        {"an option value of 5000 digits",
         growProgram,
         {"--plants", std::string(5000, '9'), "--out", "out"},
         2,
         {"--plants", "(cut, "}},
        {"an unknown format of 5000 letters",
         growProgram,
         {"--formats", std::string(5000, 'q'), "--out", "out"},
         2,
         {"--formats", "(cut, 5000 bytes in all)"}},
        {"a summary's name longer than a file name may be, refused before the run",
         growProgram,
         {"--formats", "csv", "--out", "out", "--summary", std::string(256, 'n')},
         1,
         {"256 bytes long"}},
        {"a time just past single precision",
         growProgram,
         {"--time", "3.4028235e38", "--out", "out"},
         1,
         {"--time 3.4028235e+38", "at most 3.4028234663852886e+38"}},
    };
    runCases(cases);
}

// A run ended by a signal a user, a terminal or a job system sends leaves no
// temporary file and no folder it made; the signal still ends it.
TEST_F(HostileWriters, GrowEndedByAFatalSignalLeavesNothingBehind)
{
    // By default each of these signals ends a process. SIGKILL is absent because a program cannot
    // catch it and so cannot clean up.
    const struct {
        const char* name;
        int signal;
    } signals[] = {{"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT}, {"TERM", SIGTERM},
                   {"ALRM", SIGALRM}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"XCPU", SIGXCPU},
                   {"XFSZ", SIGXFSZ}, {"PIPE", SIGPIPE}};
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        const fs::path dir = caseFolder(static_cast<int>(i));
        const Snapshot before = snapshot(dir);
        // Neither out nor out/new exists beforehand, so both must be gone again. The signal waits
        // for a name containing ".tmp-" in out/new; after 3000 polls of 2 ms, about 6 seconds, it
        // is sent regardless.
        const RunResult r =
            runIn(dir, growProgram, {"--plants", "400", "--formats", "csv,obj,ply", "--out", "out/new"}, "",
                  "out/new/*.tmp-", signals[i].signal);
        // Cleaning up and then exiting with a code is not enough: the parent must see death by
        // this very signal. A run that finished too early fails here as well, with signal 0.
        EXPECT_EQ(r.signal, signals[i].signal) << signals[i].name << ": status " << r.status << "\n" << r.err;
        EXPECT_EQ(changes(before, snapshot(dir), {}), "") << signals[i].name;
    }
}

// pemlo-fit makes its temporary files before the fit, so that a refused output
// costs no fit; a signal during the fit removes them. The fit is one long search
// (no choice on validation, which two plants cannot feed and would end at once),
// so that the signal always comes while it runs.
TEST_F(HostileWriters, FitEndedByAFatalSignalLeavesNoTemporaryFile)
{
    // The signal number doubles as the folder index, which works because the three numbers differ.
    for (const int signal : {SIGHUP, SIGTERM, SIGQUIT}) {
        const fs::path dir = caseFolder(signal);
        const Snapshot before = snapshot(dir);
        // The pattern has no folder part, so the wait looks in the case folder itself and not in
        // sub. The snapshot does descend into sub, so a leftover of the report there is still
        // found.
        const RunResult r =
            runIn(dir, fitProgram,
                  {"midribs.csv", "--leaves", "leaves.csv", "--starts", "2", "--evaluations", "100000000",
                   "--validation-folds", "0", "--out", "new.param", "--json", "sub/report.json"},
                  "", "*.tmp-", signal);
        EXPECT_EQ(r.signal, signal) << "status " << r.status << "\n" << r.err;
        EXPECT_EQ(changes(before, snapshot(dir), {}), "") << "signal " << signal;
    }
}

}  // namespace
