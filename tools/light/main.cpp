// pemlo-light: lights the faces of a PLY mesh with the light library and writes each face's light back.
#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "light/Sky.h"
#include "model/Version.h"
#include "support/CommandLine.h"
#include "support/InputFile.h"
#include "support/NumberText.h"
#include "support/OutputSet.h"
#include "support/QuotedInput.h"
#include "support/StandardOutput.h"
#include "tools/light/LitFiles.h"
#include "tools/light/MeshLight.h"
#include "tools/light/PlyMesh.h"
#include "tools/light/ScenePlan.h"
#include "tools/light/Summary.h"

namespace fs = std::filesystem;

namespace {

using support::exitFailed;
using support::exitUsage;

// Runs the tool from command line to exit status. run calls readOptions, readMesh, lightMesh and
// writeFiles in that order, each filling an object that the later ones read: Options, then the
// mesh, then its light, then the paths written. Each step returns a Stop, which is empty to go on
// and otherwise holds the exit status to end with. Errors and warnings go to standard error under
// the program's name; the summary goes to standard output once the files are committed. Exceptions
// that no step handles end in main.
const char* const program = "pemlo-light";

using support::Stop;

// Filled by readOptions alone and passed as const from then on. `plot` and `light` go to the light
// library's wrapper as they are, so a choice the user did not make has to stay unset or at its
// default here.
struct Options {
    std::string mesh;
    std::string outDir;  // empty: the mesh's folder
    lighttool::PlotChoice plot;
    light::LightSettings light;
};

// The text --help shows above the option list, which CLI11 builds from the add_option calls. The
// output names and the choice of plot are described here by hand, so keep them in step with
// writeFiles and the scene planning.
std::string description()
{
    return "Lights the faces of a PLY mesh with Pemlo's light library: the sun and a discretised sky shot "
           "down over the plot the mesh stands on, a periodic plot standing for a field. It writes "
           "<stem>-lit.ply (the mesh, binary, with each face's light) and <stem>-light.csv (a row per face) "
           "and prints each plot's balance and the light per plant.\n"
           "\n"
           "Faces may carry plant, axis, element, kind and rank ids and a time, as pemlo-grow's PLY does. "
           "Where the header has 'comment light-plot TIME X0 Y0 X1 Y1 GROUND' lines, each time's faces are "
           "lit "
           "on their own plot; otherwise --plot gives it, or --lone lights the mesh alone on open ground. "
           "Light per face is per unit of its area, as a fraction of the horizontal irradiance above the "
           "canopy. docs/light-tool.md is the manual.\n" +
           support::exitStatusHelp("lit",
                                   "failed (a file that cannot be read or lit, an output not written)") +
           "\n"
           "Examples:\n"
           "  pemlo-light out/plant.ply --sun-elevation 60 --sun-azimuth 135\n"
           "  pemlo-light canopy.ply --plot 0 0 1 1 --latitude 48.8 --day 172 --hour 10 --scattering 3\n"
           "  pemlo-light lone-plant.ply --lone --out lit\n";
}

// A usage error in the form every option's shares.
int usage(const std::string& message)
{
    return support::usageError(program, message);
}

// A CLI11 validator returns an empty string to accept and a message to refuse. Text such as "nan"
// or "inf" can convert to a double, which is why isfinite is asked as well. `what` is captured by
// copy because the validator is called during parsing, long after this function has returned. For
// an option with several values, such as --plot, it checks each one.
CLI::Validator finite(const std::string& what)
{
    return CLI::Validator(
        [what](std::string& text) {
            double v = 0.0;
            if (CLI::detail::lexical_cast(text, v) && std::isfinite(v)) return std::string();
            return what + " is a finite number, not " + support::quotedInput(text);
        },
        "");
}

// The command line into `o`, with the checks that need no file.
Stop readOptions(int argc, char** argv, Options& o)
{
    // CLI11 keeps references to the bound variables and fills them when parse runs, so the locals
    // below must stay alive until then. The Option pointers are kept where a later check has to
    // know whether the user gave the option, which the value alone cannot tell.
    CLI::App app(description(), program);
    app.get_formatter()->column_width(34);
    app.set_version_flag("--version", std::string(program) + " " + model::version());

    app.add_option("MESH", o.mesh, "The PLY mesh to light")->required()->type_name("MESH.ply");
    app.add_option("--out", o.outDir,
                   "Folder for the two files, made when missing [default: the mesh's folder]")
        ->type_name("DIR");

    std::vector<double> plot;
    double ground = 0.0;
    // expected(4) makes parsing fail on any other number of values, so plot[0] to plot[3] exist
    // whenever the option's count is above 0.
    CLI::Option* plotOption =
        app.add_option(
               "--plot", plot,
               "The ground rectangle the mesh stands on, in its coordinates; over the light-plot comments")
            ->expected(4)
            ->type_name("X0 Y0 X1 Y1")
            ->check(finite("a corner"))
            ->group("Plot");
    CLI::Option* groundOption =
        app.add_option("--ground", ground, "The ground's height, with --plot or --lone [default: 0]")
            ->type_name("Z")
            ->check(finite("the ground"))
            ->group("Plot");
    app.add_flag(
           "--lone,--lone-plant", o.plot.lone,
           "Light the mesh alone on open ground, not as a field; the plot: --plot, the light-plot comments "
           "or the mesh's x-y bounds")
        ->group("Plot");

    // These starting values only give CLI11 something to bind to. They are copied into the
    // settings once the checks after parsing have found a full set of angles, or of place, day and
    // hour, so the 12.0 does not make --hour optional.
    double elevation = 0.0;
    double azimuth = 0.0;
    double latitude = 0.0;
    double day = 0.0;
    double hour = 12.0;
    // Only finiteness is checked here. CLI::Range accepts both of its ends, while an elevation of
    // 0 must be refused, so the range is tested after parsing.
    CLI::Option* elevationOption =
        app.add_option("--sun-elevation", elevation, "The sun's angle above the horizon, above 0 to 90")
            ->type_name("DEG")
            ->check(finite("the sun's elevation"))
            ->group("Light");
    CLI::Option* azimuthOption =
        app.add_option("--sun-azimuth", azimuth,
                       "The sun's direction clockwise from north (east 90), -360 to 360")
            ->type_name("DEG")
            ->check(CLI::Range(-360.0, 360.0))
            ->group("Light");
    CLI::Option* latitudeOption =
        app.add_option("--latitude", latitude,
                       "Where the sun is worked out for, with --day and --hour; north positive")
            ->type_name("DEG")
            ->check(CLI::Range(-90.0, 90.0))
            ->group("Light");
    CLI::Option* dayOption = app.add_option("--day", day, "The day of the year, 1 to 366")
                                 ->type_name("N")
                                 ->check(CLI::Range(1.0, 366.0))
                                 ->group("Light");
    CLI::Option* hourOption = app.add_option("--hour", hour, "The solar hour, 0 to 24, 12 at noon")
                                  ->type_name("H")
                                  ->check(CLI::Range(0.0, 24.0))
                                  ->group("Light");
    // Copied into the settings whether or not the option is given, so 0.5 is the real default and
    // the help text repeats it by hand. `shareOption` is kept to catch a share given without a
    // sun.
    double share = 0.5;
    CLI::Option* shareOption =
        app.add_option("--direct-share", share,
                       "The sun's share of the light, the sky's the rest [default: 0.5]")
            ->type_name("F")
            ->check(CLI::Range(0.0, 1.0))
            ->group("Light");
    // Bound straight to the settings, like the tracing options below. capture_default_str reads
    // the variable at the time of the call, so the default in the help follows the one in
    // LightSettings and must be in place before this line.
    app.add_option("--sky-directions", o.light.skyDirections, "Directions the diffuse sky is cut into")
        ->capture_default_str()
        ->type_name("N")
        ->check(CLI::Range(1, 10000))
        ->group("Light");
    std::string sky = "overcast";
    app.add_option("--sky", sky, "The sky's radiance: overcast (standard overcast) or uniform")
        ->capture_default_str()
        ->type_name("overcast|uniform")
        ->check(CLI::IsMember({"overcast", "uniform"}))
        ->group("Light");

    app.add_option("--scattering", o.light.scatteringOrders,
                   "Orders of reflected and transmitted light traced")
        ->capture_default_str()
        ->type_name("K")
        ->check(CLI::Range(0, 100))
        ->group("Tracing");
    app.add_option("--reflectance", o.light.optics.reflectance,
                   "The share of the light a leaf reflects, with --scattering")
        ->capture_default_str()
        ->type_name("F")
        ->check(CLI::Range(0.0, 1.0))
        ->group("Tracing");
    app.add_option("--transmittance", o.light.optics.transmittance,
                   "The share of the light a leaf lets through, with --scattering")
        ->capture_default_str()
        ->type_name("F")
        ->check(CLI::Range(0.0, 1.0))
        ->group("Tracing");
    // No capture_default_str here: the default depends on the mesh's face areas, and no mesh has
    // been read yet, so the help describes it in words. The validator refuses 0 and negative
    // numbers as well as infinities and NaN.
    app.add_option("--ray-density", o.light.rayDensity,
                   "Rays per unit of plot area and direction [default: four over the area-weighted median "
                   "face's area]")
        ->type_name("D")
        ->check(CLI::Validator(
            [](std::string& text) {
                double v = 0.0;
                if (CLI::detail::lexical_cast(text, v) && std::isfinite(v) && v > 0.0) return std::string();
                return "a ray density is a number above 0, not " + support::quotedInput(text);
            },
            ""))
        ->group("Tracing");
    app.add_option("--seed,--light-seed", o.light.seed,
                   "The random rays' seed; the same seed gives the same bits")
        ->capture_default_str()
        ->type_name("S")
        ->group("Tracing");
    app.add_option("--threads", o.light.threads,
                   "Threads to trace on, 0 for every core; the results do not change")
        ->capture_default_str()
        ->type_name("N")
        ->check(CLI::Range(0, 4096))
        ->group("Tracing");

    // CLI11 also reports --help and --version by throwing, with exit code 0. app.exit prints their
    // text and returns 0, which becomes a Stop holding 0: the run ends there, successfully. Other
    // parse errors go through the shared usage report.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        return support::parseError(program, e.what());
    }

    // An empty outDir stands for the mesh's folder, so an explicit empty name, say from an unset
    // shell variable, would quietly write there. The count tells the two apart.
    if (app.count("--out") > 0 && o.outDir.empty())
        return usage("--out needs a folder name, not an empty one");
    // Both sides must have a length above zero: 0 0 1 0 is refused because Y1 equals Y0. Without
    // --plot the optional stays empty, which leaves the choice of plot to the scene planning.
    if (plotOption->count() > 0) {
        if (!(plot[2] > plot[0] && plot[3] > plot[1])) {
            return usage("--plot X0 Y0 X1 Y1 is a rectangle: X1 above X0 and Y1 above Y0");
        }
        o.plot.plot = std::array<double, 4>{plot[0], plot[1], plot[2], plot[3]};
    }
    // Stored only when given, so that the planning can tell a ground of 0 that was asked for from
    // none at all.
    if (groundOption->count() > 0) {
        if (plotOption->count() == 0 && !o.plot.lone) {
            return usage(
                "--ground goes with --plot or --lone; the light-plot comments give their own ground");
        }
        o.plot.ground = ground;
    }

    // One option is enough to choose a way of giving the sun; whether its set is complete is
    // checked afterwards. With --day 172 alone, byPlace is true and byAngles false, so the user is
    // told that --latitude and --hour are missing too. With none of the five, both are false and
    // the sun stays unset.
    const bool byPlace = latitudeOption->count() + dayOption->count() + hourOption->count() > 0;
    const bool byAngles = elevationOption->count() + azimuthOption->count() > 0;
    if (byPlace && byAngles) {
        return usage(
            "the sun is given by --sun-elevation and --sun-azimuth or by --latitude, --day and --hour, not "
            "both");
    }
    if (byAngles && !(elevationOption->count() > 0 && azimuthOption->count() > 0)) {
        return usage("--sun-elevation and --sun-azimuth go together: give both");
    }
    if (byPlace && !(latitudeOption->count() > 0 && dayOption->count() > 0 && hourOption->count() > 0)) {
        return usage("--latitude, --day and --hour go together: the sun's place needs all three");
    }
    // 90, the sun straight overhead, is accepted and 0 is refused. The azimuth needs no test here,
    // as its range was checked during parsing.
    if (byAngles) {
        if (!(elevation > 0.0 && elevation <= 90.0)) {
            return usage("--sun-elevation " + support::doubleText(elevation) +
                         ": the sun lights the mesh from above the horizon, above 0 up to 90 degrees");
        }
        o.light.sun = light::SunAngles{elevation, azimuth};
    }
    // The elevation is known only after the calculation, so a sun at or below the horizon is found
    // here rather than by a validator. It is still a usage error, because the three values came
    // from the command line. The place is kept beside the angles worked out from it.
    if (byPlace) {
        const light::SunAngles sun = light::solarPosition(latitude, day, hour);
        if (!(sun.elevation > 0.0)) {
            return usage("at latitude " + support::doubleText(latitude) + " on day " +
                         support::doubleText(day) + " at hour " + support::doubleText(hour) +
                         " the sun is below the horizon (" + support::doubleText(sun.elevation) +
                         " degrees): leave the sun out to light the mesh by the sky alone");
        }
        o.light.sun = sun;
        o.light.place = light::SunPlace{latitude, day, hour};
    }
    // Has to come after both ways of setting the sun. It asks for the option's count, since the
    // default share is present in every run and must not be refused when the mesh is lit by the
    // sky alone.
    if (shareOption->count() > 0 && !o.light.sun) {
        return usage(
            "--direct-share is the sun's share: give a sun with --sun-elevation, or --latitude, --day and "
            "--hour");
    }
    // Each share was limited to 0 to 1 by itself, which still lets 0.6 and 0.5 through together;
    // they would leave less than nothing to absorb. The negated comparison refuses a NaN as well.
    if (!(o.light.optics.absorptance() >= 0.0))
        return usage(
            "--reflectance and --transmittance add up to at most 1: the rest is what a leaf absorbs");
    o.light.directShare = share;
    // IsMember has already limited the text to two words, so anything but "uniform" is "overcast"
    // here.
    o.light.radiance = sky == "uniform" ? light::Radiance::uniform : light::Radiance::standardOvercast;
    return std::nullopt;
}

// Both error types end with the failed status, not the usage one: the command line was well formed
// and the file is at fault. Other exceptions pass through to main.
Stop readMesh(const Options& o, lighttool::PlyMesh& mesh)
{
    try {
        mesh = lighttool::readPlyFile(o.mesh);
    } catch (const lighttool::PlyError& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return exitFailed;
    } catch (const support::InputError& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return exitFailed;
    }
    return std::nullopt;
}

// The status depends on who is at fault. A SceneError marked `usage` means that the options ask
// for what the mesh cannot give, so it adds the hint about --help and returns the usage status;
// one without the mark returns the failed status. Warnings are printed only when lighting
// succeeded, and do not change the exit status.
Stop lightMesh(const Options& o, const lighttool::PlyMesh& mesh, lighttool::MeshLight& lit)
{
    try {
        lit = lighttool::lightMesh(mesh, o.plot, o.light);
    } catch (const lighttool::SceneError& e) {
        std::cerr << program << ": " << e.what() << "\n";
        if (e.usage) std::cerr << "Run 'pemlo-light --help' to see the options.\n";
        return e.usage ? exitUsage : exitFailed;
    } catch (const lighttool::PlyError& e) {
        // A light-plot comment that cannot be read.
        std::cerr << program << ": the mesh " << support::quotedInput(o.mesh, 256) << ": " << e.what()
                  << "\n";
        return exitFailed;
    }
    for (const std::string& w : lit.plan.warnings) std::cerr << program << ": warning: " << w << "\n";
    return std::nullopt;
}

// The two files, committed together; `written` gets their paths.
Stop writeFiles(const Options& o, const lighttool::PlyMesh& mesh, const lighttool::MeshLight& lit,
                std::vector<std::string>& written)
{
    const fs::path input(o.mesh);
    // --out wins, then the mesh's own folder: "out/plant.ply" gives "out". A bare "plant.ply" has
    // no parent path, and neither has "-", so both give the current folder.
    const std::string folder = !o.outDir.empty()         ? o.outDir
                               : input.has_parent_path() ? input.parent_path().string()
                                                         : std::string(".");
    // A mesh from standard input ('-') names its files mesh-lit.ply and mesh-light.csv.
    const bool piped = support::namesStandardStream(o.mesh);
    // stem drops only the last extension, so "canopy.v2.ply" becomes "canopy.v2-lit.ply" and
    // "canopy.v2-light.csv".
    const std::string stem = piped ? std::string("mesh") : input.stem().string();
    try {
        // The mesh is named to the set before any output is opened, so that its path is known by
        // then; standard input has no path to name.
        support::OutputSet files(folder);
        if (!piped) files.keepOff(o.mesh);
        // Notes for the lit PLY: the version with the light used, in the same words as the
        // summary, and what the added values are measured in.
        const std::vector<std::string> notes{
            "pemlo-light " + std::string(model::version()) + ": " + lighttool::lightDescription(o.light),
            "light_direct, light_diffuse, light_total (their sum), light_absorbed: per unit of the face's "
            "area, "
            "as a fraction of the horizontal irradiance above the canopy; area: the face's one-sided area"};
        lighttool::writeLitPly(files.open(stem + "-lit.ply"), mesh, lit, notes);
        lighttool::writeLightCsv(files.open(stem + "-light.csv"), mesh, lit);
        // Reached only when both writers have returned, so an exception from the second leaves the
        // first uncommitted too. The paths are taken after the commit, and `written` stays
        // untouched on failure.
        files.commit();
        written = files.paths();
    } catch (const support::OutputError& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return exitFailed;
    }
    return std::nullopt;
}

// Each `if` asks whether the Stop holds a status, not whether that status is nonzero; the 0 from
// --help therefore ends the run as well. The summary comes last, so a run that fails to write its
// files does not print one.
int run(int argc, char** argv)
{
    Options o;
    if (const Stop stop = readOptions(argc, argv, o)) return *stop;
    lighttool::PlyMesh mesh;
    if (const Stop stop = readMesh(o, mesh)) return *stop;
    lighttool::MeshLight lit;
    if (const Stop stop = lightMesh(o, mesh, lit)) return *stop;
    std::vector<std::string> written;
    if (const Stop stop = writeFiles(o, mesh, lit, written)) return *stop;
    lighttool::writeSummary(std::cout, o.mesh, mesh, o.light, lit);
    std::cout << "written:";
    for (const std::string& w : written) std::cout << ' ' << w;
    std::cout << "\n";
    return 0;
}

}  // namespace

// run is an argument of finishStandardOutput, so all the printing is done before that call gets
// the status, along with the one for failure. bad_alloc derives from std::exception and must be
// caught first to get its own message. Each handler falls through to the failed status at the end.
int main(int argc, char** argv)
{
    try {
        return support::finishStandardOutput(program, run(argc, argv), exitFailed);
    } catch (const std::bad_alloc&) {
        std::cerr << program << ": the machine ran out of memory for this mesh\n";
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << "\n";
    } catch (...) {
        std::cerr << program << ": failed with an exception that is not a standard one\n";
    }
    return exitFailed;
}
