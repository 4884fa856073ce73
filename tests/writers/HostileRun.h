// A scratch folder of inputs, device nodes and a pipe, a program run in it, and what the run changed there.
#ifndef PEMLO_TESTS_WRITERS_HOSTILE_RUN_H
#define PEMLO_TESTS_WRITERS_HOSTILE_RUN_H

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace hostile {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// What stands at each name in the folder tree: its type and, for a file, its bytes.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshot(const fs::path& dir)
{
    Snapshot s;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().lexically_relative(dir).string();  // links not followed
        struct stat info;
        if (lstat(e.path().c_str(), &info) != 0) continue;
        if (S_ISREG(info.st_mode)) {
            s[name] = "file:" + readFile(e.path());
        } else if (S_ISLNK(info.st_mode)) {
            s[name] = "link:" + fs::read_symlink(e.path()).string();
        } else if (S_ISCHR(info.st_mode)) {
            s[name] = "char device " + std::to_string(major(info.st_rdev)) + "," +
                      std::to_string(minor(info.st_rdev));
        } else if (S_ISFIFO(info.st_mode)) {
            s[name] = "pipe";
        } else if (S_ISDIR(info.st_mode)) {
            s[name] = "folder";
        } else {
            s[name] = "other";
        }
    }
    return s;
}

// Every difference between two snapshots, one line each; names in `allowed` may be new or changed.
inline std::string changes(const Snapshot& before, const Snapshot& after,
                           const std::vector<std::string>& allowed)
{
    const auto isAllowed = [&](const std::string& name) {
        for (const std::string& a : allowed) {
            if (a == name) return true;
        }
        return false;
    };
    std::string text;
    for (const auto& [name, what] : before) {
        const auto now = after.find(name);
        if (now == after.end()) {
            text += "gone: " + name + "\n";
        } else if (now->second != what && !isAllowed(name)) {
            text +=
                "changed: " + name + " (" + what.substr(0, 40) + " -> " + now->second.substr(0, 40) + ")\n";
        }
    }
    for (const auto& [name, what] : after) {
        if (before.count(name) == 0 && !isAllowed(name))
            text += "new: " + name + " (" + what.substr(0, 20) + ")\n";
    }
    return text;
}

// Makes a character device node; false where the system does not permit it.
inline bool makeDevice(const fs::path& p, unsigned major_, unsigned minor_)
{
    return mknod(p.c_str(), S_IFCHR | 0666, makedev(major_, minor_)) == 0;
}

// Whether `what` stands in `dir`: a path, or "FOLDER/*TEXT", any name in FOLDER holding TEXT.
inline bool appeared(const fs::path& dir, const std::string& what)
{
    const std::size_t star = what.find('*');
    if (star == std::string::npos) return fs::exists(dir / what);
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / what.substr(0, star), error)) {
        if (e.path().filename().string().find(what.substr(star + 1)) != std::string::npos) return true;
    }
    return false;
}

struct RunResult {
    int status = -1;  // the exit code, or -1
    int signal = 0;   // the signal that ended it, or 0
    std::string err;
    std::string out;  // what it printed, when not sent elsewhere
};

// Runs `program` with `args` in `dir`; standard output goes to `stdoutPath` when
// given (opened for writing without creating it, so a device node stays one),
// else to a file read back. With `sendSignal`, the signal is sent to the running
// program once `waitFor` appears (see appeared()).
inline RunResult runIn(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
                       const std::string& stdoutPath = "", const std::string& waitFor = "",
                       int sendSignal = 0)
{
    const fs::path errFile = dir.parent_path() / (dir.filename().string() + ".stderr");
    const fs::path outFile = dir.parent_path() / (dir.filename().string() + ".stdout");
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        // A signal that dumps core (QUIT) must leave no core file in the folder.
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int in = open("/dev/null", O_RDONLY);  // read only: an input, never an output
        const int out = stdoutPath.empty() ? open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                           : open(stdoutPath.c_str(), O_WRONLY);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (sendSignal != 0) {
        for (int i = 0; i < 3000 && !appeared(dir, waitFor); ++i) usleep(2000);
        kill(child, sendSignal);
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    RunResult r;
    if (WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) r.signal = WTERMSIG(raw);
    r.err = readFile(errFile);
    if (stdoutPath.empty()) r.out = readFile(outFile);
    fs::remove(errFile);
    fs::remove(outFile);
    return r;
}

}  // namespace hostile

#endif
