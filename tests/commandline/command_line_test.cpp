// pemlo-grow, pemlo-check, pemlo-light and pemlo-fit answer bad usage alike: one line naming the tool and the
// fault, one hint, exit status 2; and each --help states the exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs each tool through the shell, captures both output streams and compares them, with the exit
// status, to the conventions the tools share. Both tests loop over one table, so a new tool is
// covered once it has a row there. run builds the command line, waits for the program to end and
// hands back an Outcome, whose status is the exit code, or -1 if the program did not exit
// normally.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string readAll(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

Outcome run(const std::string& program, const std::vector<std::string>& args)
{
    // The process id keeps two test programs running side by side from writing over each other's
    // captures.
    const std::string base = "/tmp/pemlo-command-line-" + std::to_string(getpid());
    std::string command = "'" + program + "'";
    // The quotes stop the shell from splitting or expanding an argument, so an argument must not
    // hold a single quote itself.
    for (const std::string& a : args) command += " '" + a + "'";
    const int raw = std::system((command + " >" + base + ".out 2>" + base + ".err </dev/null").c_str());
    Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readAll(base + ".out"), readAll(base + ".err")};
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return r;
}

struct Tool {
    const char* name;
    const char* program;
    std::vector<std::string> usable;  // arguments that make a good command line with a bad option added
};

const Tool tools[] = {
    {"pemlo-grow", PEMLO_GROW_PROGRAM, {"--no-output"}},
    {"pemlo-check", PEMLO_CHECK_PROGRAM, {"some.param"}},
    {"pemlo-light", PEMLO_LIGHT_PROGRAM, {"some.ply"}},
    {"pemlo-fit", PEMLO_FIT_PROGRAM, {"some.csv"}},
};

TEST(CommandLine, EveryToolAnswersBadUsageWithOneLineOneHintAndStatusTwo)
{
    // The second fault ends the command line on an option with nothing after it.
    const std::vector<std::vector<std::string>> faults = {{"--no-such-option"}, {"--out"}};
    for (const Tool& tool : tools) {
        for (const std::vector<std::string>& fault : faults) {
            std::vector<std::string> args = tool.usable;
            args.insert(args.end(), fault.begin(), fault.end());
            const Outcome r = run(tool.program, args);
            const std::string what = std::string(tool.name) + " " + fault[0];
            EXPECT_EQ(r.status, 2) << what << "\n" << r.err;
            EXPECT_EQ(r.err.rfind(std::string(tool.name) + ": ", 0), 0u) << what << "\n" << r.err;
            const std::string hint = "\nRun '" + std::string(tool.name) + " --help' to see the options.\n";
            // Text no longer than the hint is compared whole, which keeps the unsigned subtraction
            // from wrapping round.
            EXPECT_EQ(r.err.size() > hint.size() ? r.err.substr(r.err.size() - hint.size()) : r.err, hint)
                << what;
            EXPECT_EQ(r.out, "") << what;
        }
    }
}

TEST(CommandLine, EveryToolsHelpStatesTheExitStatuses)
{
    for (const Tool& tool : tools) {
        const Outcome r = run(tool.program, {"--help"});
        EXPECT_EQ(r.status, 0) << tool.name;
        for (const char* words : {"Exit status: 0 ", ", 1 ", ", 2 for bad usage"})
            EXPECT_NE(r.out.find(words), std::string::npos) << tool.name << ": " << words << "\n" << r.out;
    }
}

}  // namespace
