// What a fitted file changes downstream: the demo stand grown from it by pemlo-grow, next to the same stand
// from the file with straight leaves.
#include "tools/fit/FittedCanopy.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>  // std::strerror
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/NumberText.h"
#include "support/OutputSet.h"
#include "support/QuotedInput.h"
#include "tools/fit/ParameterText.h"

// Grows the demo stand by running pemlo-grow as a child process, from the fitted parameter text
// and from the same text with its bend angles at zero. growFittedCanopy writes the files into a
// temporary folder, starts the children side by side, reads their messages, checks how they ended
// and takes the figures from each summary.json. If the fitted text is already straight, one run
// serves as both. Failures are thrown as std::runtime_error, and destructors then collect the
// children and remove the folder. The two functions at the end turn the result into text and JSON.
extern char** environ;

namespace fit {

namespace {

namespace fs = std::filesystem;

// Reads errno, so it must be called before another call can overwrite it.
std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// A folder of its own under the system's temporary folder (mkdtemp: mode 0700,
// a name nobody else holds), removed with all it holds when this ends.
class PrivateFolder {
public:
    // mkdtemp replaces the six X characters in place, which is why it gets a writable string. If
    // it fails, the constructor throws and the destructor does not run, so no path is left to
    // remove.
    PrivateFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "pemlo-fit-canopy-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error(systemError("--canopy: cannot make a temporary folder " + pattern));
        path = pattern;
    }
    ~PrivateFolder()
    {
        // The overload with an error code reports failures there. One thrown from this destructor
        // would end the program, above all while another exception is on its way.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    std::string path;
};

// A child program, started with its arguments as a vector (no shell): input and
// output on /dev/null, its standard error read into `errors` through a pipe.
struct Child {
    std::string name;  // what it grows, for the messages
    // -1 means that there is no process to wait for: not started, or already collected.
    pid_t pid = -1;
    // The read end of the pipe, owned here; -1 once it is closed.
    int errorPipe = -1;
    std::string errors;
    // The raw value from waitpid, to be taken apart with the W macros, not compared as an exit
    // code.
    int status = 0;
};

// arguments[0] must be the program's path, as posix_spawn does not search PATH. On failure this
// throws and leaves both pid and errorPipe at -1, so the clean-up has nothing to do for this
// child.
void start(Child& child, const std::vector<std::string>& arguments)
{
    int ends[2];
    // Close-on-exec keeps the pipe's own descriptors out of the children. The copy made on
    // descriptor 2 does not inherit the flag and stays open.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(systemError("--canopy: pipe"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    std::vector<char*> argv;
    // argv wants pointers that are not const. They point into arguments, which lives through the
    // call, and the list must end with a null pointer.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Returns the error number instead of setting errno, hence strerror(failed) below and not
    // systemError.
    const int failed = posix_spawn(&child.pid, arguments[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end: while it is open, the pipe never reports its end and
    // finish would wait forever.
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        // After a failed spawn the pid's content is unspecified, and ~Children would wait for
        // whatever it held.
        child.pid = -1;
        throw std::runtime_error("--canopy: cannot run " + arguments[0] + ": " + std::strerror(failed));
    }
    child.errorPipe = ends[0];
}

// Reads every child's standard error to its end, then waits for each.
void finish(std::vector<Child>& children)
{
    for (;;) {
        std::vector<pollfd> open;
        // Runs parallel to open: owners[i] is the child whose pipe is open[i].
        std::vector<Child*> owners;
        for (Child& c : children) {
            if (c.errorPipe < 0) continue;
            open.push_back({c.errorPipe, POLLIN, 0});
            owners.push_back(&c);
        }
        if (open.empty()) break;
        if (poll(open.data(), open.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(systemError("--canopy: poll"));
        }
        for (std::size_t i = 0; i < open.size(); ++i) {
            // Any event leads to a read, a hang-up too, since the read then returns what is left
            // and finally 0.
            if (open[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(open[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                owners[i]->errors.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(owners[i]->errorPipe);
                owners[i]->errorPipe = -1;
            }
        }
    }
    for (Child& c : children) {
        while (waitpid(c.pid, &c.status, 0) < 0) {
            if (errno != EINTR) throw std::runtime_error(systemError("--canopy: waitpid"));
        }
        // Marks the child as collected, so that ~Children does not wait for it a second time.
        c.pid = -1;
    }
}

// Children left running when a start fails are waited for, so none outlives the call.
struct Children {
    std::vector<Child> list;
    ~Children()
    {
        for (Child& c : list) {
            // Closed before the wait, so that a child still writing gets an error instead of
            // blocking on a full pipe.
            if (c.errorPipe >= 0) close(c.errorPipe);
            if (c.pid > 0) {
                int status = 0;
                while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
                }
            }
        }
    }
};

// The last lines of a program's messages, enough to say why it failed.
std::string lastLines(const std::string& text, int lines)
{
    // Trailing newlines are skipped so that they don't count as lines. For "a\nb\nc\n" and two
    // lines, end is 5.
    std::size_t at = text.size();
    while (at > 0 && text[at - 1] == '\n') --at;
    const std::size_t end = at;
    // Each step goes back to the newline before the last one found: in that example at becomes 3,
    // then 1, and the text returned is "b\nc". Reaching 0 means that the text has fewer lines than
    // asked for, and it is taken from its start.
    for (int k = 0; k < lines && at > 0; ++k) {
        const std::size_t newline = text.rfind('\n', at - 1);
        at = newline == std::string::npos ? 0 : newline;
    }
    return support::cutText(text.substr(at == 0 ? 0 : at + 1, end - (at == 0 ? 0 : at + 1)), 2000);
}

std::string exitText(int status)
{
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

nlohmann::json standJson(const StandCanopy& s)
{
    // Without leaves there is no tilt or chi, and null keeps a reader from taking the unset number
    // for a result.
    const auto leafFigure = [&](double v) { return s.leaves ? nlohmann::json(v) : nlohmann::json(nullptr); };
    return {{"meanTiltDegrees", leafFigure(s.meanTiltDegrees)},
            {"chi", leafFigure(s.chi)},
            {"intercepted", s.intercepted}};
}

}  // namespace

std::string growProgramBeside(const std::string& folder)
{
    const std::string path = folder + "/pemlo-grow";
    // With an error code, a path that does not exist gives false instead of an exception, and the
    // message below covers it.
    std::error_code error;
    if (!fs::is_regular_file(path, error) || access(path.c_str(), X_OK) != 0) {
        throw std::runtime_error(
            "--canopy grows the stand with pemlo-grow from pemlo-fit's own folder, and " +
            support::quotedInput(path) + " is missing or cannot be run: install pemlo-grow beside pemlo-fit");
    }
    return path;
}

// Only the angles are set to zero; knots, zone lengths and the rest of the law stay, so the two
// stands differ in the bend alone.
std::string straightParameters(const std::string& parameters, const LawValues& law)
{
    LawValues straight = law;
    for (float& a : straight.angleDegrees) a = 0.0f;
    return fittedParameters(parameters, straight);
}

StandCanopy standCanopyFromSummary(const nlohmann::json& summary, double time)
{
    if (!summary.is_object() || !summary.contains("times") || !summary.at("times").is_array())
        throw std::runtime_error("pemlo-grow's summary holds no times");
    for (const nlohmann::json& t : summary.at("times")) {
        // An entry without a time gets NaN, which is unequal to everything and so is skipped. The
        // match is exact: the time asked for must come back from pemlo-grow as the same double.
        if (t.value("time", std::nan("")) != time) continue;
        if (!t.contains("light") || !t.at("light").is_object())
            throw std::runtime_error("pemlo-grow's summary holds no light at time " +
                                     support::formattedNumbers("%g", time));
        StandCanopy s;
        s.intercepted = t.at("light").at("intercepted").get<double>();
        // Tells whether tilt and chi were read; callers must check it before using them.
        s.leaves = t.contains("canopy") && t.at("canopy").is_object();
        if (s.leaves) {
            s.meanTiltDegrees = t.at("canopy").at("mean_tilt_deg").get<double>();
            s.chi = t.at("canopy").at("chi").get<double>();
        }
        return s;
    }
    throw std::runtime_error("pemlo-grow's summary holds no time " + support::formattedNumbers("%g", time));
}

FittedCanopy growFittedCanopy(const std::string& growProgram, const std::string& parameters,
                              const LawValues& law)
{
    FittedCanopy canopy;
    const std::string straight = straightParameters(parameters, law);
    // Compares the texts: if zeroing the angles changes nothing, a second run would give the same
    // stand.
    canopy.fileIsStraight = straight == parameters;
    PrivateFolder folder;
    {
        support::OutputSet files(folder.path);
        files.open("fitted.param") << parameters;
        if (!canopy.fileIsStraight) files.open("straight.param") << straight;
        // Must come before the first start, as the children open these files by path.
        files.commit();
    }
    // The names serve as file stems and output folders, and their order is that of children.list.
    const std::vector<std::string> names = canopy.fileIsStraight
                                               ? std::vector<std::string>{"fitted"}
                                               : std::vector<std::string>{"fitted", "straight"};
    // Declared after folder and so destroyed before it: on an exception the children have ended
    // before their files are removed.
    Children children;
    for (const std::string& name : names) {
        children.list.emplace_back();
        children.list.back().name = name == "fitted" ? "the written file" : "the straight file";
        start(children.list.back(),
              {growProgram, "--params", folder.path + "/" + name + ".param", "--plants",
               std::to_string(canopyPlants), "--time", support::formattedNumbers("%g", canopyTime), "--light",
               "--formats", "summary", "--out", folder.path + "/" + name});
    }
    finish(children.list);
    std::vector<StandCanopy> stands;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Child& c = children.list[i];
        // Both tests are needed, as a child ended by a signal has no exit status to read.
        if (!WIFEXITED(c.status) || WEXITSTATUS(c.status) != 0) {
            throw std::runtime_error("--canopy: pemlo-grow failed on " + c.name + " (" + exitText(c.status) +
                                     ")" + (c.errors.empty() ? "" : ":\n" + lastLines(c.errors, 8)));
        }
        const std::string summaryPath = folder.path + "/" + names[i] + "/summary.json";
        std::ifstream in(summaryPath, std::ios::binary);
        if (!in) throw std::runtime_error("--canopy: pemlo-grow wrote no summary for " + c.name);
        try {
            stands.push_back(standCanopyFromSummary(nlohmann::json::parse(in), canopyTime));
        } catch (const std::exception& e) {
            throw std::runtime_error("--canopy: pemlo-grow's summary of " + c.name + ": " + e.what());
        }
    }
    // With a single run, front and back are the same element, and both sides show equal figures.
    canopy.file = stands.front();
    canopy.straight = stands.back();
    return canopy;
}

void printFittedCanopy(std::ostream& out, const FittedCanopy& canopy)
{
    out << "canopy: the demo stand grown by pemlo-grow (" << canopyPlants << " plants to time "
        << support::formattedNumbers("%g", canopyTime)
        << ", --light: the overcast sky over the plot repeated as a field) from the written file and from a "
           "straight leaf (the same file, bendAngle 0 at every age)"
        << (canopy.fileIsStraight ? "; the written file is the straight leaf" : "") << "\n";
    out << "                                                        written   straight\n";
    // When known is false, each side is decided by its own leaves flag, so a stand with leaves
    // still shows its number beside one without.
    const auto row = [&](const char* name, const char* format, double file, double straight, bool known) {
        char line[160];
        if (known) {
            std::snprintf(line, sizeof line, "  %-52s %9s  %9s\n", name,
                          support::formattedNumbers(format, file).c_str(),
                          support::formattedNumbers(format, straight).c_str());
        } else {
            std::snprintf(
                line, sizeof line, "  %-52s %9s  %9s\n", name,
                canopy.file.leaves ? support::formattedNumbers(format, file).c_str() : "no leaves",
                canopy.straight.leaves ? support::formattedNumbers(format, straight).c_str() : "no leaves");
        }
        out << line;
    };
    const bool both = canopy.file.leaves && canopy.straight.leaves;
    row("mean tilt, deg from the horizontal (57.3 spherical)", "%.1f", canopy.file.meanTiltDegrees,
        canopy.straight.meanTiltDegrees, both);
    row("ellipsoidal chi (1 spherical, above 1 flat)", "%.3f", canopy.file.chi, canopy.straight.chi, both);
    row("intercepted, of the light entering the plot", "%.4f", canopy.file.intercepted,
        canopy.straight.intercepted, true);
}

nlohmann::json fittedCanopyJson(const FittedCanopy& canopy)
{
    // Describes the command for a reader, with FILE for the temporary path; keep it in step with
    // the arguments passed to start.
    return {{"grownBy", "pemlo-grow --params FILE --plants " + std::to_string(canopyPlants) + " --time " +
                            support::formattedNumbers("%g", canopyTime) + " --light --formats summary"},
            {"plants", canopyPlants},
            {"time", canopyTime},
            {"intercepted", "ray-traced share of the light entering the plot"},
            {"fileIsStraight", canopy.fileIsStraight},
            {"file", standJson(canopy.file)},
            {"straight", standJson(canopy.straight)}};
}

}  // namespace fit
