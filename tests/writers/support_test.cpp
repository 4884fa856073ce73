// The support library's own rules: how input is quoted in messages, and what the output set refuses before
// writing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/FatalSignals.h"
#include "support/OutputSet.h"
#include "support/QuotedInput.h"

namespace {

namespace fs = std::filesystem;

TEST(QuotedInput, QuotesAtMostTheLimitMarksTheCutAndShowsControlBytes)
{
    struct Case {
        const char* name;
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"short text", "leaf_max", "'leaf_max'"},
        {"empty text", "", "''"},
        {"exactly the limit", std::string(80, 'x'), "'" + std::string(80, 'x') + "'"},
        {"one past the limit", std::string(81, 'x'),
         "'" + std::string(80, 'x') + "'... (cut, 81 bytes in all)"},
        {"fifty megabytes", std::string(50u << 20, 'x'),
         "'" + std::string(80, 'x') + "'... (cut, 52428800 bytes in all)"},
        {"a NUL, a newline and an escape", std::string("a\0b\n\x1b[2J", 8), "'a\\x00b\\x0a\\x1b[2J'"},
        // U+009B starts a control sequence as ESC [ does; U+00A0 is text.
        {"the C1 controls in UTF-8",
         "a\xc2\x9b"
         "2J\xc2\x80\xc2\xa0",
         "'a\\u009b2J\\u0080\xc2\xa0'"},
        // A file name that is no UTF-8 (Latin-1, as listed on an old disk): the message stays text.
        {"bytes that are no UTF-8",
         "caf\xe9 \xed\xa0\x80 \xc0\xaf \x9b"
         "2J \xf0\x9f\x8c\xb1",
         "'caf\\xe9 \\xed\\xa0\\x80 \\xc0\\xaf \\x9b2J \xf0\x9f\x8c\xb1'"},
        {"a cut before a four-byte character", std::string(78, 'x') + "\xf0\x9f\x8c\xb1",
         "'" + std::string(78, 'x') + "'... (cut, 82 bytes in all)"},
        // A cut inside a two-byte character drops the whole character.
        {"a cut inside a character", std::string(79, 'x') + "\xc3\xa9" + "y",
         "'" + std::string(79, 'x') + "'... (cut, 82 bytes in all)"},
    };
    for (const Case& c : cases) EXPECT_EQ(support::quotedInput(c.text), c.quoted) << c.name;
}

TEST(OutputSet, RefusesOneFileUnderTwoNamesAndNamesThatAreNoFile)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("pemlo-output-set-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "old.txt") << "old";
    fs::create_hard_link(dir / "old.txt", dir / "link.txt");
    const std::string old = (dir / "old.txt").string();
    struct Case {
        const char* name;
        std::vector<std::string> targets;
        const char* says;
    };
    const Case cases[] = {
        {"two hard links to one file", {old, (dir / "link.txt").string()}, "same file as"},
        {"one file through a folder and back", {old, (dir / "sub" / ".." / "old.txt").string()}, "twice"},
        {"an empty name", {""}, "empty name"},
        {"a name ending in a slash", {(dir / "sub").string() + "/"}, "folder's"},
        {"a name that is '..'", {(dir / "..").string()}, "folder's"},
        {"a file in a missing folder", {(dir / "none" / "x.txt").string()}, "none"},
        // Refused when opened, not by the last rename after all the work.
        {"a name longer than a file name may be", {(dir / std::string(256, 'n')).string()}, "256 bytes long"},
    };
    for (const Case& c : cases) {
        std::string message;
        try {
            support::OutputSet files;
            for (const std::string& t : c.targets) files.open(t) << "new";
            files.commit();
        } catch (const support::OutputError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
        std::ifstream in(old);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old") << c.name;
        std::size_t names = 0;
        for (const auto& e : fs::directory_iterator(dir)) names += e.path().filename() != "" ? 1 : 0;
        EXPECT_EQ(names, 3u) << c.name << ": a temporary file was left";
    }
    fs::remove_all(dir);
}

// A process-wide signal goes to a thread that does not hold the fatal signals
// (an interpreter's worker, say) while another is between making a file and
// noting it: the cleanup waits for the holder, so that the file is removed.
TEST(FatalSignals, ASignalTakenByAnotherThreadWaitsForTheThreadMakingAFile)
{
    const fs::path file = fs::path(testing::TempDir()) / ("pemlo-held-" + std::to_string(getpid()));
    fs::remove(file);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        support::removeOnFatalSignals();
        std::thread([] {
            for (;;) pause();
        }).detach();
        {
            const support::FatalSignalsHeld held;
            std::ofstream(file) << "a temporary file";
            kill(getpid(), SIGTERM);  // blocked here, so taken by the other thread
            usleep(200 * 1000);
            support::noteForRemoval(file.string(), false);
        }
        _exit(0);  // not reached: the signal ends the process when the hold ends
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_FALSE(fs::exists(file)) << "the file made while the signals were held was left";
    fs::remove(file);
}

// A run per time holds hundreds of temporary files at once (three a time):
// every one of them is removed, not only the first few hundred.
TEST(FatalSignals, RemovesEveryFileNotedHoweverMany)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("pemlo-many-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        support::removeOnFatalSignals();
        for (int i = 0; i < 1000; ++i) {
            const std::string file = (dir / (".plant-t" + std::to_string(i) + ".obj.tmp-x")).string();
            std::ofstream(file) << i;
            support::noteForRemoval(file, false);
        }
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(dir)) left += e.path().filename() != "" ? 1 : 0;
    EXPECT_EQ(left, 0u) << "temporary files left";
    fs::remove_all(dir);
}

// A program started with standard output and error closed: what it prints
// meanwhile must not land inside the file it writes.
TEST(OutputSet, AFileNeverTakesTheNumberOfAClosedStandardStream)
{
    const fs::path file = fs::path(testing::TempDir()) / ("pemlo-closed-streams-" + std::to_string(getpid()));
    fs::remove(file);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(1);
        close(2);
        support::OutputSet files;
        files.open(file.string()) << "the file's own content";
        const bool printed = write(1, "a report", 8) == 8 || write(2, "a warning", 9) == 9;
        files.commit();
        _exit(printed ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "a message went into the file, status " << status;
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the file's own content");
    fs::remove(file);
}

}  // namespace
