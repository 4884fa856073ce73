// The output set's costs and leftovers: descriptors and memory that stay bounded however many files a run
// writes, streams moved back to fill in a header, the temporaries a killed run leaves and the next run
// removes, standard output as one of the files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/OutputSet.h"

namespace {

namespace fs = std::filesystem;

fs::path freshFolder(const std::string& name)
{
    const fs::path dir =
        fs::path(testing::TempDir()) / ("pemlo-output-set-" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The exit status of `body` run in a child process; -1 when it did not exit.
template <class Body>
int inChild(Body body)
{
    const pid_t child = fork();
    if (child == 0) {
        try {
            _exit(body());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(13);
        }
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The sanitizers reserve terabytes of address space: under them the address space cannot be limited, and
// only the descriptors are.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool addressSpaceLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool addressSpaceLimited = false;
#else
constexpr bool addressSpaceLimited = true;
#endif
#else
constexpr bool addressSpaceLimited = true;
#endif

// The process's mapped memory in bytes, from /proc.
long long mappedBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    }
    return -1;
}

std::string fileName(int thread, int i)
{
    return "t" + std::to_string(thread) + "-" + std::to_string(i) + ".txt";
}

// Thousands of outputs, written in rounds from several threads as a per-time run's writers do, under 64
// descriptors and 256 MiB more address space than the process had: every file is whole.
TEST(OutputSet, ThousandsOfFilesFromSeveralThreadsNeedFewDescriptorsAndLittleMemory)
{
    const fs::path dir = freshFolder("many");
    constexpr int threads = 4;
    constexpr int perThread = 800;
    const int status = inChild([&] {
        const rlimit files{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &files) != 0) return 10;
        // Before the threads, whose stacks would count.
        std::vector<std::thread> workers;
        support::OutputSet set(dir.string());
        std::vector<std::vector<std::ostream*>> streams(threads);
        for (int t = 0; t < threads; ++t)
            for (int i = 0; i < perThread; ++i) streams[t].push_back(&set.open(fileName(t, i)));
        const long long room = mappedBytes() + (256ll << 20) + threads * (16ll << 20);
        const rlimit memory{static_cast<rlim_t>(room), static_cast<rlim_t>(room)};
        if (addressSpaceLimited && setrlimit(RLIMIT_AS, &memory) != 0) return 11;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                for (const char* round : {"first ", "second "}) {
                    for (int i = 0; i < perThread; ++i) *streams[t][i] << round << fileName(t, i) << "\n";
                }
            });
        }
        for (std::thread& w : workers) w.join();
        try {
            set.commit();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 12;
        }
        return 0;
    });
    ASSERT_EQ(status, 0)
        << "10, 11: the limits could not be set; 12, 13: the set failed (see its message); -1: "
           "the child died (out of memory?)";
    int wrong = 0;
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i) {
            const std::string name = fileName(t, i);
            if (readFile(dir / name) != "first " + name + "\nsecond " + name + "\n" && ++wrong <= 3)
                ADD_FAILURE() << name << " holds " << readFile(dir / name);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), threads * perThread)
        << "a temporary file was left";
}

// A header filled in at the end: each stream is moved back to its start after
// writing its body, in a set of more files than it holds open, so that most
// are closed and opened again between the body and the header.
TEST(OutputSet, AStreamMovedBackFillsInItsStartAndGoesOnWhereItIsMovedTo)
{
    const fs::path dir = freshFolder("seek");
    constexpr int files = 40;
    {
        support::OutputSet set(dir.string());
        std::vector<std::ostream*> streams;
        for (int i = 0; i < files; ++i) streams.push_back(&set.open("f" + std::to_string(i)));
        for (int i = 0; i < files; ++i) {
            *streams[i] << "????" << std::string(300000, 'b');  // longer than a stream's block
            EXPECT_EQ(streams[i]->tellp(), std::streampos(300004)) << "file " << i;
        }
        for (int i = 0; i < files; ++i) {
            std::ostream& out = *streams[i];
            out.seekp(0);
            out << "head";
            EXPECT_EQ(out.tellp(), std::streampos(4)) << "file " << i;
            out.seekp(0, std::ios::end);
            out << "tail";
            ASSERT_TRUE(out) << "file " << i;
        }
        set.commit();
    }
    for (int i = 0; i < files; ++i) {
        const std::string text = readFile(dir / ("f" + std::to_string(i)));
        EXPECT_EQ(text, "head" + std::string(300000, 'b') + "tail") << "file " << i;
    }
}

// A run killed outright leaves its temporaries; the next set writing into that folder removes exactly those
// (its form, a process that no longer runs, older than the set) and says which.
TEST(OutputSet, TheNextRunRemovesTheTemporariesOfAKilledRunAndNothingElse)
{
    const fs::path dir = freshFolder("killed");
    const int killed = inChild([&] {
        support::OutputSet set(dir.string());
        for (const char* name : {"plant.ply", "plant.obj"}) set.open(name) << std::string(300000, 'x');
        raise(SIGKILL);
        return 0;
    });
    ASSERT_EQ(killed, -1);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    ASSERT_EQ(left.size(), 2u) << "the killed run's temporaries";
    // A process that still runs, and one that has ended.
    const pid_t alive = fork();
    if (alive == 0) {
        pause();
        _exit(0);
    }
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string live = std::to_string(alive);
    const std::string dead = std::to_string(ended);
    const std::vector<std::string> kept = {
        ".plant.ply.tmp-" + live + "-abcDE1",    // a run that still writes
        "plant.ply.tmp-" + dead + "-abcDE1",     // not hidden
        ".plant.ply.tmp-abcDE1",                 // no process
        ".plant.ply.tmp-" + dead + "-abcDE",     // five letters
        ".plant.ply.tmp-" + dead + "-abcDE1.x",  // more after
        ".tmp-" + dead + "-abcDE1",              // no name
        ".newer.tmp-" + dead + "-abcDE1",        // newer than the run
        ".folder.tmp-" + dead + "-abcDE1",       // a folder
        ".link.tmp-" + dead + "-abcDE1",         // a symlink
    };
    for (const std::string& name : kept) {
        if (name.rfind(".folder", 0) == 0) {
            fs::create_directory(dir / name);
        } else if (name.rfind(".link", 0) == 0) {
            fs::create_symlink("plant.ply", dir / name);
        } else {
            std::ofstream(dir / name) << "someone's";
        }
    }
    const std::string stale = ".old.txt.tmp-" + dead + "-Zz09aB";
    std::ofstream(dir / stale) << "left";
    const timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / (".newer.tmp-" + dead + "-abcDE1")).c_str(), later, 0), 0);

    std::vector<std::string> removed;
    {
        support::OutputSet set(dir.string());
        set.open("plant.ply") << "new";
        set.commit();
        removed = set.removedLeftovers();
    }
    kill(alive, SIGKILL);
    waitpid(alive, nullptr, 0);
    std::vector<std::string> expected = {(dir / left[0]).string(), (dir / left[1]).string(),
                                         (dir / stale).string()};
    std::sort(expected.begin(), expected.end());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, expected);
    for (const std::string& name : left) EXPECT_FALSE(fs::exists(dir / name)) << name << " was left";
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / name))) << name << " was removed";
    EXPECT_EQ(readFile(dir / "plant.ply"), "new");
}

// Standard output is written after every file is renamed, and not at all when the set cannot commit.
TEST(OutputSet, StandardOutputIsWrittenOnlyWithTheFiles)
{
    const fs::path dir = freshFolder("stdout");
    fs::create_directory(dir / "blocked.txt");
    for (const bool blocked : {false, true}) {
        const fs::path printed = dir / "printed.txt";
        const int status = inChild([&] {
            const int out = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0) return 10;
            support::OutputSet set(dir.string());
            set.openStandardOutput() << "the summary\n";
            set.open(blocked ? "blocked.txt" : "file.txt") << "the file\n";
            try {
                set.commit();
            } catch (const support::OutputError&) {
                return 1;
            }
            return set.paths() == std::vector<std::string>{"-", (dir / "file.txt").string()} ? 0 : 11;
        });
        EXPECT_EQ(status, blocked ? 1 : 0);
        EXPECT_EQ(readFile(printed), blocked ? "" : "the summary\n") << "blocked " << blocked;
    }
    EXPECT_EQ(readFile(dir / "file.txt"), "the file\n");
}

}  // namespace
