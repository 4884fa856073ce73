// pemlo-grow: loads the plug-in as the host does, grows a demo plant or stand and shows what the parameter
// file does to its leaves.
#include <sys/mman.h>  // memfd_create
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/Scheduler.h"
#include "light/Sky.h"
#include "model/ParameterFile.h"
#include "model/Version.h"
#include "plant/PlantDescription.h"
#include "support/CommandLine.h"
#include "support/DescriptorAboveStandard.h"
#include "support/InputFile.h"
#include "support/InstallLayout.h"
#include "support/OutputSet.h"
#include "support/QuotedInput.h"
#include "support/StandardOutput.h"
#include "tools/grow/BendTableWarnings.h"
#include "tools/grow/GrownRun.h"
#include "tools/grow/OutputFormats.h"
#include "tools/grow/ParallelFan.h"
#include "tools/grow/PerTimeFiles.h"
#include "tools/grow/PlantPlan.h"
#include "tools/grow/PluginLoader.h"
#include "tools/grow/RunEstimate.h"
#include "tools/grow/RunLight.h"
#include "tools/grow/Summary.h"
#include "tools/grow/ViewerPage.h"

namespace fs = std::filesystem;

namespace {

using support::exitFailed;
using support::exitUsage;

// Turns a command line into a grown stand and its output files, in steps that either let the run
// go on or end it with an exit status. The options, plant, times and size of the run are settled
// before the plug-in is loaded, so those refusals need no plug-in. The plug-in then gets the
// checked parameter bytes, the light is traced if asked for, and one pass streams the stand
// through parallel sinks into the writers and the summary. A RunContext carries pointers to the
// stand, parameters and light, which run() owns. With --no-output the run branches off to a timed
// pass before any light or file.
const char* const program = "pemlo-grow";

// The owner under which the plug-in's handlers register and the host notifies.
int hostOwner = 0;

// The shortest text that reads back to exactly `value`: 3.4028235e+38, not 3.40282e+38.
std::string shortestText(double value)
{
    // 32 characters are enough for any double: the longest shortest form has 24, as in
    // -2.2250738585072014e-308. That is why the error code of to_chars is not looked at. 35.0
    // gives "35" and 12.5 gives "12.5", whatever the locale.
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

// The parameter file read once. A pipe (--params <(...), --params -) gives its
// bytes only once, and a file read twice may change in between: the model's
// reader checks the bytes read, and the plug-in, which opens its file by name,
// is handed a private copy of the same bytes, a file in memory (memfd) named
// under /proc/self/fd that nothing else sees and that ends with the process.
class ParameterCopy {
public:
    ParameterCopy() = default;
    ~ParameterCopy()
    {
        // Closing the descriptor also ends its name under /proc/self/fd, so this object has to
        // live as long as somebody may still open that path.
        if (fd >= 0) close(fd);
    }
    // A copy would hold the same descriptor number. Two destructors would then close it twice, the
    // second time perhaps hitting another file opened under that number since.
    ParameterCopy(const ParameterCopy&) = delete;
    ParameterCopy& operator=(const ParameterCopy&) = delete;

    // `bytes` in a file of its own; "" when the system offers none (no memfd, no /proc).
    std::string hold(const std::string& bytes)
    {
        // MFD_CLOEXEC keeps the descriptor from being inherited by a program this process might
        // execute.
        const int made = memfd_create("pemlo-parameters", MFD_CLOEXEC);
        // The descriptor goes into the member before a byte is written, so the failing returns
        // below leave the closing to the destructor. Call hold() once per object: a second call
        // would overwrite fd and leave the first descriptor open.
        fd = made < 0 ? -1 : support::descriptorAboveStandard(made);
        if (fd < 0) return "";
        // write may take fewer bytes than offered, so the loop goes on from where it stopped: of
        // 10000 bytes, a first write of 4096 leaves 5904 starting at offset 4096. Empty bytes skip
        // the loop and still give a valid, empty file.
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            // A signal that arrives before anything was written is no failure; the same bytes are
            // offered again.
            if (n < 0 && errno == EINTR) continue;
            // A result of 0 ends the attempt as an error does, since a write that makes no
            // progress would keep the loop turning.
            if (n <= 0) return "";
            done += static_cast<std::size_t>(n);
        }
        // Opening this name gives a new open file that starts at offset 0, although the descriptor
        // itself now stands at the end of the bytes. Handing out a duplicate of the descriptor
        // would share that end position.
        path = "/proc/self/fd/" + std::to_string(fd);
        // Where /proc is not mounted the memfd exists but cannot be reached by name, so this case
        // counts as having no file in memory.
        return access(path.c_str(), R_OK) == 0 ? path : "";
    }

private:
    // A value of 0 or above is a descriptor this object owns; -1 means that there is nothing to
    // close.
    int fd = -1;
    std::string path;
};

// The parameter file's bytes, checked by the model's reader into `parameters`;
// gives the path the plug-in is to read them from.
std::string readParametersOnce(const std::string& file, model::Parameters& parameters, ParameterCopy& copy)
{
    std::string bytes;
    try {
        bytes = support::readInputFile(file, "the parameter file");
    } catch (const support::InputError& e) {
        // Refusals other than cannotOpen already carry their full message. A file that cannot be
        // opened is put into a report instead, so that its text comes from
        // describeParameterProblem, as it does for a fault found while parsing.
        if (e.refusal != support::InputRefusal::cannotOpen) throw grow::ParameterFileError(e.what());
        ParameterReadReport report;
        report.stop = ParameterReadStop::cannotOpen;
        throw grow::ParameterFileError("the plug-in could not use its parameter file:\n  " +
                                       describeParameterProblem(file, report));
    }
    std::istringstream in(bytes);
    const ParameterReadReport report = readParameters(in, parameters);
    // The check comes before the copy is made, so a faulty file is refused in the same way whether
    // or not the system offers a file in memory.
    if (report.failed()) {
        throw grow::ParameterFileError("the plug-in could not use its parameter file:\n  " +
                                       describeParameterProblem(file, report));
    }
    // An empty result is not yet an error: a regular file can still be handed on by its own name
    // below.
    const std::string held = copy.hold(bytes);
    if (!held.empty()) return held;
    // Without a file in memory a regular file is handed on by its name, which the plug-in reads again.
    struct stat info;
    // Pipes and devices are kept out by S_ISREG, because their bytes were used up by the read
    // above and a second opening would not give them again. stat follows symbolic links, so a link
    // to a regular file passes.
    if (!support::namesStandardStream(file) && stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return file;
    // Reached when there is neither a file in memory nor a file that can be read twice. It is a
    // PluginError rather than a ParameterFileError, so loadPlugin does not send the user to
    // pemlo-check over contents that are in order.
    throw grow::PluginError("the parameter file " + support::quotedInput(file, 256) +
                            " is not a regular file, and this system offers no file in memory (memfd under "
                            "/proc) to hand the plug-in a copy of it: save it to a file and give that");
}

// What the run reads from and writes to the standard streams.
// The summary goes to standard output for '-' and for the names the system gives it, which renaming a
// file over would replace.
bool summaryOnStandardOutput(const std::string& summaryFile)
{
    // The names are compared letter by letter, so another path that leads to the same stream
    // counts as a file. loadPlugin, growIntoFiles and printSummary all decide by this function;
    // they have to agree, or other text would land in the middle of the JSON on standard output.
    return support::namesStandardStream(summaryFile) || summaryFile == "/dev/stdout" ||
           summaryFile == "/dev/fd/1" || summaryFile == "/proc/self/fd/1";
}

// A line on standard error as each time is grown, for a long run.
class ProgressSink : public grow::ElementSink {
public:
    // The clock starts when the sink is made, so the seconds printed at endTime run from there and
    // add up over the times; they are not the duration of the latest time alone.
    explicit ProgressSink(std::size_t times_) : times(times_), start(std::chrono::steady_clock::now()) {}
    void beginTime(double, int timeIndex) override
    {
        index = timeIndex;
        // The count starts again at each time, so the line tells the elements of that time and not
        // the running total.
        elements = 0;
    }
    void element(const grow::ElementRow&) override { ++elements; }
    void endTime(double time) override { report(time, index, elements, start); }

    // "pemlo-grow: time 35 grown (3 of 6): 4562 elements, 1.2 s"
    void report(double time, int timeIndex, long long placed, std::chrono::steady_clock::time_point since)
    {
        // The start is a parameter because timePass, which feeds no rows to this sink, calls
        // report directly with the start of its own pass and a count it worked out itself.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
        // The index counts from 0 and the line from 1: index 2 of 6 times prints "(3 of 6)".
        std::fprintf(stderr, "pemlo-grow: time %s grown (%d of %zu): %lld elements, %.1f s\n",
                     shortestText(time).c_str(), timeIndex + 1, times, placed, seconds);
        std::fflush(stderr);
    }

private:
    std::size_t times;
    std::chrono::steady_clock::time_point start;
    int index = 0;
    long long elements = 0;
};

// Counts what a pass places, for the timing runs.
// Takes the pass's states as they are and builds no row of them: --no-output times the pass alone.
class CountingSink : public grow::PlacementSink {
public:
    // Overrides the PlacementSink call, which gets the placed state itself, where the sinks of a
    // run with outputs get an ElementRow. That keeps the cost of building rows out of the measured
    // time.
    void element(const grow::ElementState& e) override
    {
        lengths += e.length;
        ++elements;
    }
    void axis(const grow::AxisState&) override { ++axes; }
    double lengths = 0.0;  // read back, so that nothing of the pass is optimised away
    long long elements = 0;
    long long axes = 0;
};

// Joins the names in the order of the format table. The help and the message for an unknown format
// both quote this text, so an entry added to the table appears in both without a change here.
std::string formatList()
{
    std::string text;
    for (const grow::OutputFormat& f : grow::outputFormats())
        text += std::string(text.empty() ? "" : ",") + f.name;
    return text;
}

// The default times as the help gives them: "10 20 35 50 70 90".
std::string timeList()
{
    std::string list;
    // The separator goes in front of a time once the list holds something, so there is no space at
    // either end.
    for (double t : grow::defaultTimes()) list += (list.empty() ? "" : " ") + shortestText(t);
    return list;
}

// Builds the help text, with the formats, their files and the glb threshold taken from the tables
// and constants the run itself uses. It is made anew at each start of the program, since
// readOptions hands it to the parser before it parses.
std::string description()
{
    std::string text =
        "Grows a demo plant with the Pemlo plug-in and shows what a parameter file does to its leaves.\n"
        "\n"
        "The program loads libPemlo.so.0 as the simulator does, hands it the parameter file, grows a\n"
        "cereal-like plant (a main stem with one leaf per phytomer, its leaves longer up the stem and the\n"
        "last ones shorter, and a few tillers from the crown with their own leaves; --plant gives another,\n"
        "examples/maize-plant.json a maize), or a stand of them, to each --time, and places every element "
        "while the plug-in bends,\n"
        "twists and shrinks the leaves. The outputs stream as the elements are placed; --formats chooses\n"
        "them (default: svg,gltf,obj,csv, with glb in place of gltf above " +
        std::to_string(grow::binaryGltfAbove) + " element rows, and html for a single plant). Into --out:\n";
    for (const grow::OutputFormat& f : grow::outputFormats()) {
        std::string files;
        // A format that writes several files shows them in one column, joined by " + ".
        for (const char* name : f.files) files += std::string(files.empty() ? "" : " + ") + name;
        char line[200];
        // snprintf cuts a row at 199 characters, and a row that long would also lose its line
        // break and run into the next. Names and descriptions in the format table therefore have
        // to stay short. The padding keeps the columns aligned up to 8 and 24 characters.
        std::snprintf(line, sizeof line, "  %-8s %-24s %s\n", f.name, files.c_str(), f.description);
        text += line;
    }
    text +=
        "Every output names each element's plant, axis, parent axis, kind, leaf rank, index and time.\n"
        "The files appear together or not at all. It prints a summary: axes and elements per kind, the\n"
        "axis queries' answers, the leaf area per plant and its inclination by 10 degree classes, the\n"
        "canopy's structure (leaf area index, leaf area density by height, inclination probability and\n"
        "density, mean tilt, G, ellipsoidal chi and K by zenith angle, the area the shrink took), each\n"
        "leaf's total bend and twist next to the plug-in's tables at the leaf's age, and elements below\n"
        "the ground. With --light it first traces the light over the stand at every time and writes each\n"
        "face's light with the outputs, and the canopy's, each plant's and each leaf's in the summary,\n"
        "with Beer's law of the canopy's own K beside it.\n"
        "docs/grow.md is the manual. The parameter file is described in\n"
        "docs/parameter-file.md; 'pemlo-check FILE' checks one.\n"
        "\n"
        "Examples:\n"
        "  pemlo-grow                                  the shipped example file, default times\n"
        "  pemlo-grow --params my.param --time 30 --time 60 --summary my.json\n"
        "  pemlo-grow --plants 400 --time 90 --formats glb,ply\n"
        "  pemlo-grow --formats ply,obj,summary --per-time   one PLY and OBJ per time, for a light model\n"
        "  pemlo-grow --plants 25 --light --formats ply,summary,html   the light each face intercepts\n"
        "  pemlo-grow --light --latitude 45 --day 172 --hour 10   the sky and the sun at 10 h\n"
        "  pemlo-grow --print-plant > plant.json       the built-in plant, as a file to edit\n"
        "  pemlo-grow --plant plant.json --out pictures\n"
        "\n" +
        support::exitStatusHelp("done",
                                "failed (a file that cannot be read or written, a plug-in that "
                                "will not load or run, a run too large)",
                                "or a plant the flags alone make impossible");
    return text;
}

// Everything the command line can set. The parser writes straight into these fields, so the
// initial values are the defaults that apply when an option is absent, and capture_default_str
// shows several of them in the help. The object has to outlive the parse.
struct Options {
    std::string params = support::exampleParameterFile(support::programFolder());
    std::string pluginPath;
    bool pluginGiven = false;
    bool noPlugin = false;
    std::string plantFile;
    std::vector<double> times;
    std::string outDir = "out";
    bool noOutput = false;
    int plants = 1;
    int canopyLayers = grow::defaultCanopyLayers;
    bool printPlant = false;
    bool progress = false;  // a line per time on standard error; by default when it is a terminal
    bool quiet = false;
    // The plant flags, over the plant file where given.
    int phytomers = 0;
    // The value alone cannot tell whether a flag was given: --tillers 0 is a valid wish and equals
    // the initial value. Without these marks a plant file's tiller count would be overwritten by 0
    // whenever the flag is absent.
    bool phytomersGiven = false;
    int tillers = 0;
    bool tillersGiven = false;
    double plastochron = 0.0;
    bool plastochronGiven = false;
    int leafElements = 0;
    bool leafElementsGiven = false;
    // Empty means that no format was named; chooseFormats then picks the defaults by the size of
    // the run.
    std::vector<std::string> formats;
    std::string summaryFile;
    bool perTime = false;
    long long maxElementRows = grow::defaultMaxElementRows;
    // The light options; `lightGiven` names the first one given, for the message when --light is not.
    bool light = false;
    std::string lightGiven;
    double sunElevation = 0.0;
    double sunAzimuth = 0.0;
    double latitude = 0.0;
    double day = 0.0;
    double hour = 0.0;
    // Applies only when a sun is given. readLightOptions sets the share to 0 for a run under the
    // sky alone, so this default does not take light from the sky there.
    double directShare = 0.5;
    bool directShareGiven = false;
    int skyDirections = light::defaultSkyDirections;
    std::string sky = "overcast";
    int scattering = 0;
    double rayDensity = 0.0;
    bool lonePlant = false;
    std::uint64_t lightSeed = 1;
    light::LeafOptics optics;
    light::LightSettings lightSettings;  // from the options above
};

using support::Stop;

// The status returned here converts to a Stop, so "return usageError(...)" in a function that
// gives a Stop both prints the message and ends the run.
int usageError(const std::string& message)
{
    return support::usageError(program, message);
}

// The light options as they go together: a sun by its angles or by place and time, never both, above the
// horizon; none of them without --light.
Stop readLightOptions(const CLI::App& app, Options& o)
{
    // Without --light a light option is refused rather than ignored, so a forgotten flag does not
    // pass for a run with light. The values in the light fields are then left unused.
    if (!o.light) {
        if (o.lightGiven.empty()) return std::nullopt;
        return usageError(o.lightGiven + " is a light option: give --light to trace the light");
    }
    if (o.noOutput) return usageError("--light writes the light with the outputs; --no-output writes none");
    // The counts tell whether an option was given at all, whatever its value: --sun-azimuth 0 and
    // --latitude 0 are valid settings that look like the defaults.
    const bool angles = app.count("--sun-elevation") + app.count("--sun-azimuth") > 0;
    const bool place = app.count("--latitude") + app.count("--day") + app.count("--hour") > 0;
    if (angles && place) {
        return usageError(
            "the sun is given by --sun-elevation and --sun-azimuth or by --latitude, --day and --hour, not "
            "both");
    }
    // A sum below 2 means one of the pair is missing. The options take a single value, so two
    // counts can only come from both of them.
    if (angles && app.count("--sun-elevation") + app.count("--sun-azimuth") < 2)
        return usageError("--sun-elevation and --sun-azimuth go together: give both");
    if (place && app.count("--latitude") + app.count("--day") + app.count("--hour") < 3)
        return usageError("--latitude, --day and --hour go together: give all three");
    // Asks for the option rather than its value, so --direct-share 0.5 without a sun is refused
    // too, although it equals the default.
    if (!angles && !place && o.directShareGiven)
        return usageError(
            "--direct-share is the sun's share: give the sun too (--sun-elevation and "
            "--sun-azimuth, or --latitude, --day and --hour)");

    light::LightSettings& s = o.lightSettings;
    // The parser has let through just "overcast" and "uniform", so what is not "uniform" is the
    // overcast sky.
    s.radiance = o.sky == "uniform" ? light::Radiance::uniform : light::Radiance::standardOvercast;
    s.skyDirections = o.skyDirections;
    if (angles) s.sun = light::SunAngles{o.sunElevation, o.sunAzimuth};
    if (place) {
        const light::SunAngles sun = light::solarPosition(o.latitude, o.day, o.hour);
        // Written as a negated comparison so that an elevation that is not a number is refused as
        // well. An elevation of exactly 0 is refused too, in line with --sun-elevation, which has
        // to be above 0.
        if (!(sun.elevation > 0.0)) {
            char text[64];
            std::snprintf(text, sizeof text, "%.1f", sun.elevation);
            return usageError("the sun is below the horizon at latitude " + shortestText(o.latitude) +
                              ", day " + shortestText(o.day) + ", hour " + shortestText(o.hour) +
                              " (elevation " + text + " deg): give an hour of daylight");
        }
        s.sun = sun;
        // The place is kept beside the angles worked out from it; with --sun-elevation and
        // --sun-azimuth it stays unset.
        s.place = light::SunPlace{o.latitude, o.day, o.hour};
    }
    // s.sun is set in just the two branches above. With a sun and no --direct-share the share is
    // 0.5.
    s.directShare = s.sun ? o.directShare : 0.0;
    s.periodic = !o.lonePlant;
    s.rayDensity = o.rayDensity;
    s.scatteringOrders = o.scattering;
    s.seed = o.lightSeed;
    // Each share was checked to lie from 0 to 1 by itself, but their sum can still be too large: a
    // reflectance of 0.7 with a transmittance of 0.4 would leave -0.1 to absorb.
    if (!(o.optics.absorptance() >= 0.0))
        return usageError(
            "--reflectance and --transmittance add up to at most 1: the rest is what a leaf absorbs");
    s.optics = o.optics;
    return std::nullopt;
}

// The command line into `o`, with the checks that need no file.
Stop readOptions(int argc, char** argv, Options& o)
{
    CLI::App app(description(), "pemlo-grow");
    app.get_formatter()->column_width(34);
    app.set_version_flag("--version", std::string("pemlo-grow ") + model::version());

    // The option pointers are kept for two uses: to name what excludes what, and to ask after the
    // parse whether an option was given. They belong to app and are valid only inside this
    // function.
    CLI::Option* paramsOption =
        app.add_option("--params", o.params, "Parameter file handed to the plug-in ('-': standard input)")
            ->capture_default_str()
            ->type_name("FILE");
    CLI::Option* pluginOption = app.add_option("--plugin", o.pluginPath,
                                               "Plug-in library [default: libPemlo.so.0 beside this program, "
                                               "else in the installed plug-in folder]")
                                    ->type_name("PATH");
    // Naming a parameter file or a library together with --no-plugin is an error of the command
    // line, so neither is silently ignored.
    app.add_flag("--no-plugin", o.noPlugin,
                 "Grow without the plug-in: straight, unshrunk leaves, host values only")
        ->excludes(paramsOption)
        ->excludes(pluginOption);
    app.add_option("--plant", o.plantFile,
                   "Plant description (JSON) over the built-in plant; see --print-plant")
        ->type_name("FILE");
    app.add_option("--time", o.times,
                   "Clock time to grow to; repeat for a series [default: " + timeList() + "]")
        ->type_name("T")
        ->check(CLI::Validator(
            [](std::string& text) {
                // A validator returns an empty string to accept and a message to refuse. isfinite
                // is needed because "inf" can read as a number and would pass t >= 0.
                double t = 0.0;
                const bool number = CLI::detail::lexical_cast(text, t) && std::isfinite(t);
                return number && t >= 0.0 ? std::string() : "a time is a number of at least 0, got " + text;
            },
            "TIME>=0"))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    CLI::Option* outOption =
        app.add_option("--out", o.outDir, "Folder for the output files, made when missing")
            ->capture_default_str()
            ->type_name("DIR");
    CLI::Option* formatsOption =
        app.add_option("--formats", o.formats, "Outputs to write, comma separated, from: " + formatList())
            ->delimiter(',')
            ->type_name("LIST");
    app.add_flag(
        "--per-time", o.perTime,
        "Write " + grow::perTimeFormatNames() +
            " one file set per time, named by the time (plant-t<time>.ply), each time at the origin");
    CLI::Option* summaryOption =
        app.add_option(
               "--summary", o.summaryFile,
               "Also write the summary as JSON to FILE ('-': standard output, the printed summary then on "
               "standard error)")
            ->type_name("FILE.json");
    app.add_option("--plants", o.plants, "Grow a stand of N plants on a square grid")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000))
        ->type_name("N");
    app.add_option("--canopy-layers", o.canopyLayers,
                   "Height layers of the summary's leaf area density, from the ground to the highest leaf")
        ->capture_default_str()
        ->check(CLI::Range(1, 10000))
        ->type_name("N");
    app.add_option("--max-elements", o.maxElementRows,
                   "Refuse runs of more element rows (elements times times) than this")
        ->capture_default_str()
        ->check(CLI::Validator(
            [](std::string& text) {
                long long n = 0;
                if (CLI::detail::lexical_cast(text, n) && n > 0) return std::string();
                return "a whole number above 0, got " + support::quotedInput(text);
            },
            "N > 0", "above zero"))
        ->type_name("N");
    // The exclusions cover the options that name an output. --light and --per-time also make no
    // sense without outputs, but are refused further on with messages of their own.
    app.add_flag("--no-output", o.noOutput,
                 "Write nothing: time the geometry pass and print elements per second")
        ->excludes(outOption)
        ->excludes(formatsOption)
        ->excludes(summaryOption);
    app.add_flag("--print-plant", o.printPlant, "Print the plant description as JSON and stop");
    CLI::Option* progressOption =
        app.add_flag("--progress", o.progress,
                     "A line on standard error as each time is grown [default: when it is a terminal]");
    app.add_flag("--quiet", o.quiet, "No progress lines, also on a terminal")->excludes(progressOption);
    CLI::Option* phytomersOption = app.add_option("--phytomers", o.phytomers, "Phytomers of the main stem")
                                       ->check(CLI::Range(1, 1000))
                                       ->type_name("N")
                                       ->group("Plant");
    CLI::Option* tillersOption = app.add_option("--tillers", o.tillers, "Number of tillers")
                                     ->check(CLI::Range(0, 100))
                                     ->type_name("N")
                                     ->group("Plant");
    CLI::Option* plastochronOption =
        app.add_option("--plastochron", o.plastochron, "Time between two phytomers")
            ->check(CLI::PositiveNumber)
            ->type_name("T")
            ->group("Plant");
    CLI::Option* leafElementsOption =
        app.add_option("--leaf-elements", o.leafElements, "Elements a grown leaf is cut into")
            ->check(CLI::Range(1, 1000))
            ->type_name("N")
            ->group("Plant");

    app.add_flag("--light", o.light,
                 "Trace the light over the stand at every time: each face's light in the PLY, glTF, CSV, "
                 "summary and viewer")
        ->group("Light");
    // Makes a range check for one option: both ends belong to the range unless loOpen leaves the
    // lower one out. For the elevation, from 0 to 90 with loOpen, 0 is refused and 90 accepted.
    // The lambda keeps the pointer `what` and not the text, so pass string literals, which live as
    // long as the program.
    const auto finite = [](const char* what, double lo, double hi, bool loOpen) {
        return CLI::Validator(
            [=](std::string& text) {
                double v = 0.0;
                const bool number = CLI::detail::lexical_cast(text, v) && std::isfinite(v);
                if (number && (loOpen ? v > lo : v >= lo) && v <= hi) return std::string();
                return std::string(what) + ", got " + support::quotedInput(text);
            },
            "");
    };
    // The options are collected in one list so that the group heading and the search for a light
    // option given without --light cover them all. An option added to the list gets both; --light
    // itself stays outside it.
    std::vector<CLI::Option*> lightOptions = {
        app.add_option("--sun-elevation", o.sunElevation, "The sun's angle above the horizon")
            ->check(finite("the sun's elevation is above 0 and at most 90 degrees", 0.0, 90.0, true))
            ->type_name("DEG"),
        app.add_option("--sun-azimuth", o.sunAzimuth, "The sun's direction clockwise from north (east 90)")
            ->check(finite("an azimuth is a number of degrees from -360 to 360", -360.0, 360.0, false))
            ->type_name("DEG"),
        app.add_option("--latitude", o.latitude,
                       "Where the sun is worked out for, with --day and --hour; north positive")
            ->check(finite("a latitude is from -90 to 90 degrees", -90.0, 90.0, false))
            ->type_name("DEG"),
        app.add_option("--day", o.day, "The day of the year, 1 to 366")
            ->check(finite("a day of the year is from 1 to 366", 1.0, 366.0, false))
            ->type_name("N"),
        app.add_option("--hour", o.hour, "The solar hour, 0 to 24, 12 at noon")
            ->check(finite("a solar hour is from 0 to 24", 0.0, 24.0, false))
            ->type_name("H"),
        app.add_option("--direct-share", o.directShare,
                       "The sun's share of the light when a sun is given; the sky takes the rest")
            ->capture_default_str()
            ->check(finite("a share is from 0 to 1", 0.0, 1.0, false))
            ->type_name("F"),
        app.add_option("--sky-directions", o.skyDirections, "Directions the diffuse sky is cut into")
            ->capture_default_str()
            ->check(CLI::Range(1, 10000))
            ->type_name("N"),
        app.add_option("--sky", o.sky, "How the sky's radiance varies with the zenith angle")
            ->capture_default_str()
            ->check(CLI::IsMember({"overcast", "uniform"}))
            ->type_name("overcast|uniform"),
        app.add_option("--scattering", o.scattering,
                       "Orders of light reflected and transmitted by the leaves to trace")
            ->capture_default_str()
            ->check(CLI::Range(0, 100))
            ->type_name("K"),
        app.add_option("--reflectance", o.optics.reflectance,
                       "The share of the light a leaf reflects, with --scattering")
            ->capture_default_str()
            ->check(finite("a reflectance is from 0 to 1", 0.0, 1.0, false))
            ->type_name("F"),
        app.add_option("--transmittance", o.optics.transmittance,
                       "The share of the light a leaf lets through, with --scattering")
            ->capture_default_str()
            ->check(finite("a transmittance is from 0 to 1", 0.0, 1.0, false))
            ->type_name("F"),
        app.add_option("--ray-density", o.rayDensity,
                       "Rays per unit of plot area and direction [default: four over the median face]")
            ->check(finite("a ray density is a number above 0", 0.0, 1e12, true))
            ->type_name("D"),
        app.add_flag("--lone-plant", o.lonePlant,
                     "Light the stand alone on open ground, not as a field the plot repeats into"),
        app.add_option("--light-seed", o.lightSeed, "Seed of the rays' random numbers")
            ->capture_default_str()
            ->type_name("S"),
    };
    for (CLI::Option* option : lightOptions) option->group("Light");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Asking for help or the version also arrives as a ParseError, with exit code 0. app.exit
        // prints the text and gives the 0 back, which ends the run as a success.
        if (e.get_exit_code() == 0) return app.exit(e);
        return support::parseError(program, e.what());
    }
    o.pluginGiven = pluginOption->count() > 0;
    o.phytomersGiven = phytomersOption->count() > 0;
    o.tillersGiven = tillersOption->count() > 0;
    o.plastochronGiven = plastochronOption->count() > 0;
    o.leafElementsGiven = leafElementsOption->count() > 0;
    // Finds the first given option in the order of the list above, not of the command line: with
    // --hour 10 --latitude 45 it names --latitude.
    for (const CLI::Option* option : lightOptions) {
        if (option->count() > 0 && o.lightGiven.empty()) o.lightGiven = option->get_name();
    }
    o.directShareGiven = app.count("--direct-share") > 0;
    // Descriptor 2 is standard error, where the progress lines go. A terminal switches them on
    // only when neither --progress nor --quiet was given, so the user's choice wins.
    if (progressOption->count() == 0 && !o.quiet) o.progress = isatty(2) == 1;
    // Standard input gives its bytes once, so the second reader would find it empty.
    if (support::namesStandardStream(o.params) && support::namesStandardStream(o.plantFile))
        return usageError(
            "--params - and --plant - cannot both read standard input: give one of them a file");
    if (const Stop stop = readLightOptions(app, o)) return stop;

    // An empty folder name often comes from an unset shell variable; the count tells it from the
    // option being absent.
    if (app.count("--out") > 0 && o.outDir.empty())
        return usageError("--out needs a folder name, not an empty one");
    if (app.count("--plant") > 0 && o.plantFile.empty())
        return usageError(
            "--plant needs a file name, not an empty one (without --plant the built-in plant grows)");
    // Checked before a plant is read or grown. growIntoFiles later uses what findFormat gives for
    // these names without testing it for null.
    for (const std::string& f : o.formats) {
        if (grow::findFormat(f) == nullptr)
            return usageError("--formats: unknown format " + support::quotedInput(f) + "; the formats are " +
                              formatList());
    }

    // With --per-time alone no format is named, so none_of is true, but the last condition lets
    // the run go on to the default formats. With --per-time --no-output there is nothing to write
    // per time, and the run is refused. With --formats svg,ply one per-time format is enough.
    if (o.perTime && std::none_of(o.formats.begin(), o.formats.end(), grow::writesPerTime) &&
        !(o.formats.empty() && !o.noOutput)) {
        return usageError("--per-time: none of the formats named is written per time; those are " +
                          grow::perTimeFormatNames());
    }
    return std::nullopt;
}

// The plant file, if any, with the plant flags over it; --print-plant prints it and stops.
Stop readPlant(const Options& o, plant::PlantDescription& plant)
{
    try {
        // A default PlantDescription is the built-in plant; a file given by the user replaces it
        // before the flags are laid over it.
        if (!o.plantFile.empty()) plant = plant::readPlantFile(o.plantFile);
        if (o.phytomersGiven) plant.mainStemPhytomers = o.phytomers;
        if (o.tillersGiven) plant.tillerCount = o.tillers;
        if (o.plastochronGiven) plant.plastochron = o.plastochron;
        if (o.leafElementsGiven) plant.leafElements = o.leafElements;
        // The check comes after the flags because a flag can make a sound plant file impossible.
        // The second argument tells the user where the faulty plant came from.
        plant::checkPlantDescription(plant, o.plantFile.empty()
                                                ? std::string("the plant as the flags set it")
                                                : "plant file '" + o.plantFile + "' with the flags");
    } catch (const plant::PlantFileError& e) {
        std::cerr << "pemlo-grow: " << e.what() << "\n";
        // Without a plant file the fault can only lie in the flags, which is a usage error; with
        // one it counts as a failed run.
        return o.plantFile.empty() ? exitUsage : exitFailed;
    }
    // Comes after the check, so a printed plant is one that a later run accepts. The 0 still ends
    // the run: a Stop holding 0 is set, unlike nullopt, which lets the run go on.
    if (o.printPlant) {
        std::cout << plant::plantFileText(plant);
        return 0;
    }
    return std::nullopt;
}

// The times to grow to, rising and each once, the default series when none is given.
Stop settleTimes(std::vector<double>& times)
{
    for (double t : times) {
        // Ages are single precision, as the plug-in reads them: past its range they are infinite.
        if (t > FLT_MAX) {
            std::cerr << "pemlo-grow: --time " << shortestText(t)
                      << ": the ages would not fit single precision; a time is at most "
                      << shortestText(FLT_MAX) << "\n";
            return exitFailed;
        }
    }
    if (times.empty()) times = grow::defaultTimes();
    // unique drops only equal neighbours, so the sort has to come first: 60, 30, 60 becomes 30,
    // 60, 60 and then 30, 60. A time left in twice would be grown twice and, with --per-time, ask
    // for the same file name twice.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return std::nullopt;
}

// The outputs to write, and the refusal of a run too large to write.
Stop chooseFormats(const Options& o, const grow::Stand& stand, std::vector<std::string>& formats)
{
    const std::vector<double>& times = o.times;
    const long long rows = grow::elementsInRun(stand, times);
    // The defaults depend on the number of element rows, so the stand has to be laid out and
    // counted before the formats are known.
    formats = o.formats.empty() ? grow::defaultFormats(rows) : o.formats;
    formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
    // The viewer page: on by default for a single plant, left out of a stand too large to turn smoothly.
    if (o.formats.empty() && o.plants == 1) formats.push_back("html");
    // The limit of the viewer applies to html named in --formats as well as to the default. The
    // run then goes on without the page, after a warning.
    const auto page = std::find(formats.begin(), formats.end(), "html");
    const std::string pageLeftOut =
        page == formats.end() || o.noOutput ? "" : grow::viewerPageLeftOut(stand, times);
    if (!pageLeftOut.empty()) {
        std::cerr << "pemlo-grow: warning: plant.html left out: " << pageLeftOut << "\n";
        // A text in pageLeftOut means that html was found, so `page` points to an entry here. The
        // list has not changed since the search, which keeps the iterator valid.
        formats.erase(page);
    }
    // Nothing is written, so neither the row limit nor the free space applies; --max-elements does
    // not bound a timing run.
    if (o.noOutput) return std::nullopt;

    // Estimated after the page has been dropped, so its bytes do not count towards the free space
    // needed.
    const grow::RunEstimate estimate = grow::estimateRun(stand, times, formats);
    std::string formatText;
    for (const std::string& f : formats) formatText += (formatText.empty() ? "" : ",") + f;
    const std::string what = std::to_string(o.plants) + (o.plants == 1 ? " plant" : " plants") + " at " +
                             std::to_string(times.size()) + (times.size() == 1 ? " time" : " times") +
                             " would place about " + std::to_string(estimate.elementRows) +
                             " element rows and write about " + grow::byteText(estimate.bytes) + " (" +
                             formatText + ")";
    if (estimate.elementRows > o.maxElementRows) {
        std::cerr
            << "pemlo-grow: refused: " << what << ", more than the " << o.maxElementRows
            << " element rows --max-elements allows; grow fewer plants or times, or raise --max-elements\n";
        return exitFailed;
    }
    // A binary glTF counts its length in 32 bits.
    const double glbBytes =
        grow::findFormat("glb")->bytesPerElement * static_cast<double>(estimate.elementRows);
    // The estimate is an average per element, so the bound of 4.0e9 lies below the 4294967296
    // bytes that 32 bits can count and leaves about 7 percent for the error. Refusing here saves
    // growing a stand whose file could not be finished.
    if (std::find(formats.begin(), formats.end(), "glb") != formats.end() && glbBytes > 4.0e9) {
        std::cerr
            << "pemlo-grow: refused: " << what << "; its plant.glb alone, about " << grow::byteText(glbBytes)
            << ", would pass the format's 4 GiB; grow fewer plants or times, or leave glb out of --formats\n";
        return exitFailed;
    }
    const double free = grow::freeBytes(o.outDir);
    // A negative value means that the free space is not known; the run is then not held back for
    // it.
    if (free >= 0.0 && estimate.bytes > free) {
        std::cerr << "pemlo-grow: refused: " << what << ", more than the " << grow::byteText(free)
                  << " free for '" << o.outDir << "'\n";
        return exitFailed;
    }
    return std::nullopt;
}

// The plug-in loaded and started on the parameter file, which the model reads
// first for the summary; nothing with --no-plugin.
Stop loadPlugin(const Options& o, std::unique_ptr<grow::LoadedPlugin>& loaded, model::Parameters& parameters,
                ParameterCopy& copy)
{
    if (o.noPlugin) return std::nullopt;
    try {
        const std::string path = o.pluginGiven
                                     ? o.pluginPath
                                     : grow::findPlugin(support::pluginCandidates(support::programFolder()));
        // The library is loaded before the parameter file is read, so a missing plug-in is
        // reported first and standard input is not consumed for nothing.
        loaded = std::make_unique<grow::LoadedPlugin>(path);
        // `copy` belongs to run() and not to this function, because the path handed to the plug-in
        // is good only while the copy's descriptor is open.
        const std::string handed = readParametersOnce(o.params, parameters, copy);
        // The plug-in's load line names the file the user gave, not the copy; beside a summary on standard
        // output it goes to standard error.
        std::ostringstream line;
        // What the plug-in prints through std::cout while starting is caught in `line`, so that it
        // can be changed and sent to the right stream below.
        std::streambuf* const standard = std::cout.rdbuf(line.rdbuf());
        try {
            loaded->start(handed, &hostOwner);
        } catch (...) {
            // std::cout has to get its own buffer back before the exception leaves, since `line`
            // is destroyed on the way out and later output would go to a dead buffer. The text
            // caught so far is dropped; the exception tells what went wrong.
            std::cout.rdbuf(standard);
            throw;
        }
        std::cout.rdbuf(standard);
        std::string text = line.str();
        // When the user's own name was handed on there is nothing to replace. Otherwise a path
        // such as /proc/self/fd/5, of no use to the user, gives way to the name in --params.
        const std::size_t at = handed == o.params ? std::string::npos : text.find(handed);
        if (at != std::string::npos) text.replace(at, handed.size(), o.params);
        (summaryOnStandardOutput(o.summaryFile) ? std::cerr : std::cout) << text;
    } catch (const grow::ParameterFileError& e) {
        std::cerr << "pemlo-grow: " << e.what() << "\n";
        // Standard input cannot be named to pemlo-check after the fact, so the advice is to pipe
        // the same contents again.
        if (support::namesStandardStream(o.params)) {
            std::cerr << "Pipe the same file to 'pemlo-check -' to see what is wrong with it.\n";
        } else {
            std::cerr << "Run 'pemlo-check " << o.params << "' to see what is wrong with the file.\n";
        }
        return exitFailed;
    } catch (const grow::PluginError& e) {
        std::cerr << "pemlo-grow: " << e.what() << "\n";
        return exitFailed;
    }
    return std::nullopt;
}

// --no-output: the geometry pass alone, timed; then, untimed, the pass that the
// warnings about the grown leaves need, so that they are told as with outputs.
int timePass(const Options& o, const grow::RunContext& context)
{
    const grow::Stand& stand = *context.stand;
    const std::vector<double>& times = o.times;
    CountingSink sink;
    ProgressSink progress(times.size());
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The sink counts through all times, so the elements of one time are the difference: 4000
        // before and 9000 after make 5000.
        const long long before = sink.elements;
        // The clock is set first, as the ages of the plants follow from it while they are placed.
        Scheduler::instance()->setTopClock(times[i]);
        grow::placeStand(stand.plan, stand.sites, &hostOwner, sink);
        if (o.progress) progress.report(times[i], static_cast<int>(i), sink.elements - before, start);
    }
    // Taken before the summary pass below, so that the warnings do not count in the measured time.
    // With --progress the printing of its lines does.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A pass too short for the clock gives 0 seconds; the rate is then printed as 0 instead of
    // being divided by zero.
    std::printf(
        "geometry pass: %lld elements on %lld axes of %d plant%s at %zu time%s in %.3f s: %.0f "
        "elements/second\n",
        sink.elements, sink.axes, o.plants, o.plants == 1 ? "" : "s", times.size(),
        times.size() == 1 ? "" : "s", seconds, seconds > 0.0 ? sink.elements / seconds : 0.0);
    grow::SummaryCollector summary(stand);
    {
        // The inner block ends the fan, and with it its use of the summary's parts, before the
        // collected times are read.
        grow::ParallelFan fan(summary.parts());
        grow::growRun(stand, times, &hostOwner, fan);
    }
    for (const std::string& w : grow::groundWarnings(summary.times()))
        std::cerr << "pemlo-grow: warning: " << w << "\n";
    for (const std::string& w : grow::bendTableWarnings(context, summary.times()))
        std::cerr << "pemlo-grow: warning: " << w << "\n";
    // The sum of the lengths is read here so that the pass cannot be dropped as unused. One length
    // that is not a number makes the whole sum so, the comparison fails and the run exits as
    // failed.
    return sink.lengths >= 0.0 ? 0 : exitFailed;
}

// What the writers and the summary are told of the run.
grow::RunContext runContext(const Options& o, const grow::Stand& stand, const model::Parameters& parameters)
{
    grow::RunContext context;
    // The context keeps addresses and not copies here, so the stand and the parameters have to
    // outlive it. run() declares both before the context.
    context.stand = &stand;
    context.times = o.times;
    context.timeSpacing = grow::timeSpacing(stand);
    context.parameterFile = o.noPlugin ? "" : o.params;
    // A null plug-in pointer marks a run without the plug-in; `parameters` then holds values that
    // no file was read into.
    context.plugin = o.noPlugin ? nullptr : &parameters;
    // A first value: growIntoFiles replaces it with the folder its output set reports.
    context.scratchFolder = o.outDir;
    context.canopyLayers = o.canopyLayers;
    // Titled by the plant grown: the demo plant, or the plant file by its name.
    const std::string plant = o.plantFile.empty() ? ""
                              : support::namesStandardStream(o.plantFile)
                                  ? " from standard input"
                                  : " of " + fs::path(o.plantFile).filename().string();
    const std::string count = std::to_string(o.plants) + " plants";
    // For 25 plants of examples/maize-plant.json, `plant` is " of maize-plant.json" and the title
    // begins "Stand of 25 plants of maize-plant.json". One built-in plant is a "Demo plant", and
    // one from a pipe a "Plant from standard input".
    const std::string plants = plant.empty() ? (o.plants == 1 ? "Demo plant" : "Demo stand of " + count)
                                             : (o.plants == 1 ? "Plant" : "Stand of " + count) + plant;
    context.title = o.noPlugin ? plants + " without the plug-in"
                               : plants + " with " + fs::path(o.params).filename().string();
    return context;
}

// Reports an element that could not be placed, for both the light's passes and the writers' pass.
// The hint at the parameter file is left out with --no-plugin, where no such file had a part in
// the geometry.
int geometryFailure(const Options& o, const grow::GeometryError& e)
{
    std::cerr << "pemlo-grow: " << e.what() << "\nNo file was written.";
    if (!o.noPlugin) {
        std::cerr << " The parameter file's laws overflow or give no number here: run 'pemlo-check "
                  << o.params << "'.";
    }
    std::cerr << "\n";
    return exitFailed;
}

// --light: every time lit in a pass of its own before the writers' pass, which looks each face's light up.
Stop traceLight(const Options& o, const plant::PlantDescription& plant, grow::RunContext& context,
                std::unique_ptr<grow::RunLight>& light)
{
    if (!o.light) return std::nullopt;
    try {
        // The result is stored in the caller's pointer, as the context gets just its address and
        // the writers look it up during the later pass.
        light = std::make_unique<grow::RunLight>(
            grow::lightRun(*context.stand, o.times, &hostOwner, plant.plantSpacing, o.lightSettings));
    } catch (const grow::GeometryError& e) {
        return geometryFailure(o, e);
    } catch (const light::LightError& e) {
        std::cerr << "pemlo-grow: the light cannot be traced: " << e.what() << "\nNo file was written.\n";
        return exitFailed;
    }
    // Has to be set before the summary collector and the writers are made from this context.
    context.light = light.get();
    return std::nullopt;
}

// The pass, streamed into every output and the summary; the files are committed
// together, or none is written. `written` gets their paths.
Stop growIntoFiles(const Options& o, grow::RunContext& context, const std::vector<std::string>& formats,
                   grow::SummaryCollector& summary, std::vector<std::string>& written)
{
    const grow::Stand& stand = *context.stand;
    const std::vector<double>& times = o.times;
    try {
        // The set is declared before the writers, which hold pointers to its streams, so it is
        // destroyed after them. Leaving this block before commit leaves the outputs unwritten.
        support::OutputSet files(o.outDir);
        // Tells a set which input files it has to keep off, so that --out or --summary cannot
        // replace the file the run was grown from. Standard input has no file to protect, and with
        // --no-plugin the parameter file is not an input.
        const auto keepInputs = [&](support::OutputSet& set) {
            if (!o.noPlugin && !support::namesStandardStream(o.params)) set.keepOff(o.params);
            if (!o.plantFile.empty() && !support::namesStandardStream(o.plantFile)) set.keepOff(o.plantFile);
        };
        keepInputs(files);
        context.scratchFolder = files.folderPath();
        std::vector<std::unique_ptr<grow::OutputWriter>> writers;
        // The summary's parts each take a thread, as the writers do: the canopy's two meshes of every leaf
        // would otherwise make the summary the slowest of them.
        std::vector<grow::ElementSink*> sinks = summary.parts();
        ProgressSink progress(times.size());
        // The sink is added only when progress lines are wanted; otherwise it stands unused.
        if (o.progress) sinks.push_back(&progress);
        for (const std::string& name : formats) {
            const grow::OutputFormat& format = *grow::findFormat(name);
            if (o.perTime && grow::writesPerTime(name)) {
                // One inner list per time and in it one stream per file: two times of a format
                // with two files give two lists of two. The outer order follows `times`, so the
                // index of a time picks its streams.
                std::vector<std::vector<std::ostream*>> streams;
                for (const double t : times) {
                    streams.emplace_back();
                    for (const char* file : format.files)
                        streams.back().push_back(&files.open(grow::perTimeName(file, t)));
                }
                writers.push_back(grow::makePerTimeWriter(format, context, streams));
            } else {
                std::vector<std::ostream*> streams;
                for (const char* file : format.files) streams.push_back(&files.open(file));
                // A format that is not written per time gets one set of streams for the whole run,
                // also under --per-time, so both sorts can stand side by side in one run.
                writers.push_back(format.make(context, streams));
            }
            // The fan gets plain pointers; `writers` keeps the ownership and is declared earlier,
            // so the fan is gone before the writers are.
            sinks.push_back(writers.back().get());
        }
        // Each writer streams and then finishes its files on a thread of its own.
        grow::ParallelFan fan(sinks);
        grow::growRun(stand, times, &hostOwner, fan);

        // A summary file in the output folder is committed with the others; elsewhere, right after them.
        std::unique_ptr<support::OutputSet> summaryFile;
        // Asked before the test for an empty name and the path handling, because "-" and
        // /dev/stdout are not to be opened as files in a folder.
        if (summaryOnStandardOutput(o.summaryFile)) {
            grow::writeSummaryJson(files.openStandardOutput(), context, summary.times());
        } else if (!o.summaryFile.empty()) {
            const fs::path path(o.summaryFile);
            // "my.json" has no parent path and means the current folder. "out/my.json" gives
            // "out".
            const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
            std::error_code error;
            support::OutputSet* set = &files;
            // equivalent compares the folders themselves and not their spelling, so "./out" and
            // "out" are one. If a folder cannot be looked up, it returns false with `error` set
            // instead of throwing, and the summary gets a set of its own.
            if (!fs::equivalent(folder, files.folderPath(), error)) {
                summaryFile = std::make_unique<support::OutputSet>(folder);
                keepInputs(*summaryFile);
                set = summaryFile.get();
            }
            grow::writeSummaryJson(set->open(path.filename().string()), context, summary.times());
        }
        // The summary elsewhere is checked first, so that a target in its way changes no file.
        if (summaryFile) summaryFile->check();
        // The two sets are committed one after the other, so a failure of the second can no longer
        // take back the first. That is why the summary's set was checked before this point.
        files.commit();
        // A killed run's temporaries, removed as the files were made: told, as a file the user may have seen.
        std::vector<std::string> removed = files.removedLeftovers();
        if (summaryFile)
            removed.insert(removed.end(), summaryFile->removedLeftovers().begin(),
                           summaryFile->removedLeftovers().end());
        for (const std::string& path : removed)
            std::cerr << "pemlo-grow: removed " << support::quotedInput(path, 256)
                      << ", a temporary file that a run which was killed left\n";
        // The names of standard streams are left out, so that the list under "written:" holds just
        // files.
        for (const std::string& path : files.paths()) {
            if (!support::namesStandardStream(path)) written.push_back(path);
        }
        if (summaryFile) {
            try {
                summaryFile->commit();
            } catch (const support::OutputError& e) {
                // The outputs are already in place at this point. The message says so, where the
                // failures before the commit mean that none were.
                throw support::OutputError(std::string(e.what()) + " (the files in '" + o.outDir +
                                           "' are written)");
            }
            // This set was opened for the summary alone, so its first path is the only one.
            written.push_back(summaryFile->paths()[0]);
        }
    } catch (const grow::GeometryError& e) {
        return geometryFailure(o, e);
    } catch (const support::OutputError& e) {
        std::cerr << "pemlo-grow: " << e.what() << "\n";
        return exitFailed;
    }
    return std::nullopt;
}

// The summary on standard output, the warnings after it, and the files written;
// on standard error beside a JSON summary on standard output.
void printSummary(const Options& o, const grow::RunContext& context, const grow::SummaryCollector& summary,
                  const std::vector<std::string>& written)
{
    std::ostream& out = summaryOnStandardOutput(o.summaryFile) ? std::cerr : std::cout;
    grow::writeSummary(out, context, summary.times());
    for (const std::string& w : grow::groundWarnings(summary.times()))
        std::cerr << "pemlo-grow: warning: " << w << "\n";
    // Both kinds of warning go to standard error whatever `out` is, so they stay out of a summary
    // that is piped or saved.
    for (const std::string& w : grow::bendTableWarnings(context, summary.times()))
        std::cerr << "pemlo-grow: warning: " << w << "\n";
    out << "written:";
    for (const std::string& w : written) out << ' ' << w;
    out << "\n";
}

// Runs the steps in order and gives the exit status. A step that returns a set Stop ends the run
// with the status in it, which can be 0, as after --print-plant or --help.
int run(int argc, char** argv)
{
    Options o;
    if (const Stop stop = readOptions(argc, argv, o)) return *stop;
    plant::PlantDescription plant;
    if (const Stop stop = readPlant(o, plant)) return *stop;
    if (const Stop stop = settleTimes(o.times)) return *stop;
    // Made after the flags and the times are settled. The context points to this object, so it
    // stays in place, unchanged, until the run ends.
    const grow::Stand stand = grow::makeStand(plant, o.plants);
    std::vector<std::string> formats;
    if (const Stop stop = chooseFormats(o, stand, formats)) return *stop;

    std::unique_ptr<grow::LoadedPlugin> loaded;  // loaded for the rest of the run
    model::Parameters parameters;                // what the plug-in reads, for the summary
    // Locals go in reverse order, so this copy is closed before the plug-in in `loaded` is let go.
    // Both stay alive through the growing and the writing.
    ParameterCopy copy;                          // the bytes the plug-in reads, while it lives
    if (const Stop stop = loadPlugin(o, loaded, parameters, copy)) return *stop;

    grow::RunContext context = runContext(o, stand, parameters);
    // Needs the context but no grown leaf, so these warnings come before the long passes and also
    // for --no-output.
    for (const std::string& w : grow::categoryWarnings(context))
        std::cerr << "pemlo-grow: warning: " << w << "\n";
    if (o.noOutput) return timePass(o, context);
    std::unique_ptr<grow::RunLight> light;
    if (const Stop stop = traceLight(o, plant, context, light)) return *stop;
    // Made after the light is traced, so the context it is built from already holds the light's
    // results.
    grow::SummaryCollector summary(context);
    std::vector<std::string> written;
    if (const Stop stop = growIntoFiles(o, context, formats, summary, written)) return *stop;
    printSummary(o, context, summary, written);
    return 0;
}

}  // namespace

// Keeps exceptions from leaving the program: an uncaught one would end it by terminate, without a
// message of its own and perhaps without the destructors that clean up.
int main(int argc, char** argv)
{
    try {
        // What went to standard output (a summary, --print-plant) reached it, or the run failed.
        return support::finishStandardOutput("pemlo-grow", run(argc, argv), exitFailed);
    } catch (const std::bad_alloc&) {
        std::cerr << "pemlo-grow: the machine ran out of memory; grow fewer plants or times\n";
    } catch (const std::exception& e) {
        std::cerr << "pemlo-grow: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "pemlo-grow: failed with an exception that is not a standard one\n";
    }
    // Reached only from the handlers above; the normal path returns inside the try.
    return exitFailed;
}
