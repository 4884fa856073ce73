// The support library's own rules: how input is quoted in messages, and what the output set refuses before writing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
        {"one past the limit", std::string(81, 'x'), "'" + std::string(80, 'x') + "'... (cut, 81 bytes in all)"},
        {"fifty megabytes", std::string(50u << 20, 'x'),
         "'" + std::string(80, 'x') + "'... (cut, 52428800 bytes in all)"},
        {"a NUL, a newline and an escape", std::string("a\0b\n\x1b[2J", 8), "'a\\x00b\\x0a\\x1b[2J'"},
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

}  // namespace
