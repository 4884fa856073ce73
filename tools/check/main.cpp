// pemlo-check: says what a parameter file gives the plug-in and what in it is suspicious.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "model/Version.h"
#include "plant/PlantDescription.h"
#include "support/QuotedInput.h"
#include "support/StandardOutput.h"
#include "tools/check/Check.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/Findings.h"
#include "tools/check/JsonReport.h"
#include "tools/check/LeafShapeFindings.h"
#include "tools/check/Plot.h"
#include "tools/check/PlotFile.h"
#include "tools/check/TextReport.h"

using namespace check;  // this is the checker's own program

namespace {

// These values are part of the program's interface: the help text below promises them to scripts.
constexpr int exitClean = 0;
constexpr int exitErrors = 1;
constexpr int exitUsage = 2;

// Reduces a plant description to what the findings need. The origin is the wording by which a
// message can name where the categories came from.
HostPlant hostPlant(const plant::PlantDescription& plant, const std::string& origin)
{
    HostPlant host;
    host.origin = origin;
    host.mainStemCategory = plant.mainStemCategory;
    host.tillerCategory = plant.tillerCategory;
    host.hasTillers = plant.tillerCount > 0;
    return host;
}

}  // namespace

int main(int argc, char** argv)
{
    // Reports of large tables are long: C's stdio need not be kept in step.
    std::ios::sync_with_stdio(false);
    // The options write straight into the local variables below, so the value a variable has
    // before parsing is the option's default.
    CLI::App app{
        "Reads a Pemlo parameter file with the plug-in's own code, prints the values the plug-in will "
        "hold and what in the file is suspicious.\nThe file's entries, units and ranges are described in "
        "docs/parameter-file.md; --template prints a file to start from.\nExit status: 0 without errors, 1 "
        "with errors (or, with --strict, warnings), 2 for bad usage (or a plant file or a plot that cannot "
        "be "
        "used).",
        "pemlo-check"};
    app.set_version_flag("--version", std::string("pemlo-check ") + model::version());
    std::string path;
    std::string plotPath;
    std::vector<float> ages;
    double insertion = defaultInsertionDegrees;
    std::string plantPath;
    bool json = false;
    bool strict = false;
    bool templateOnly = false;
    // Not marked as required for the parser, because --template works without it; the test for an
    // empty path below does that job.
    app.add_option("FILE", path, "the parameter file");
    app.add_flag("--template", templateOnly,
                 "print a complete, valid parameter file with every entry under its usual label, and exit");
    // The option is kept so that its count can later tell an absent --plot from one given an empty
    // name; plotPath is empty in both cases.
    CLI::Option* plotOption = app.add_option(
        "--plot", plotPath, "write an SVG plot of the tables, laws, midrib and shrink factor to this file");
    // One value per --age, so that the file may follow it.
    app.add_option("--age", ages,
                   "an axis age for the law and midrib charts (repeatable; default: a few across "
                   "the tables)")
        ->allow_extra_args(false);
    app.add_option("--insertion", insertion,
                   "the midrib's lean from the upright at its base, in degrees (default " +
                       std::to_string(static_cast<int>(defaultInsertionDegrees)) + ")");
    app.add_option(
        "--plant", plantPath,
        "a plant file of pemlo-grow's: its main stem's and tillers' categories are held against the "
        "leaf range (default: pemlo-grow's own plant)");
    app.add_flag("--strict", strict, "exit 1 on warnings too, not only on errors");
    app.add_flag("--json", json, "print the report as JSON instead of text");
    // Must hold its default before the option is added, as capture_default_str() copies the
    // current value into the help text. A number outside 1 to 100000 fails in parse() and ends
    // with status 2.
    int elements = defaultLeafElements;
    app.add_option("--elements", elements,
                   "elements a leaf is cut into, for the warnings about its zone and folds")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The parser reports --help and --version by exception too, with exit code 0; app.exit()
        // then prints the text asked for. Anything else is bad usage.
        if (e.get_exit_code() == 0) {
            app.exit(e);  // --help
            return support::finishStandardOutput("pemlo-check", exitClean, exitUsage);
        }
        // The parser's message repeats the value given, which may be any length.
        std::cerr << "pemlo-check: " << support::cutText(e.what(), 300)
                  << "\nRun with --help for more information.\n";
        return exitUsage;
    }
    // Tested before the template is printed, so that a refused combination leaves nothing on
    // standard output.
    if (templateOnly && json) {
        std::cerr
            << "pemlo-check: --template prints a parameter file, which has no JSON form; --json reports on a "
               "FILE\nRun with --help for more information.\n";
        return exitUsage;
    }
    // Ends before FILE is looked at: a path given along with --template is ignored.
    if (templateOnly) {
        std::cout << parameterFileTemplate();
        return support::finishStandardOutput("pemlo-check", exitClean, exitUsage);
    }
    if (plotOption->count() > 0 && plotPath.empty()) {
        std::cerr << "pemlo-check: --plot needs a file name, not an empty one\n";
        return exitUsage;
    }
    if (path.empty()) {
        std::cerr << "pemlo-check: FILE is required\nRun with --help for more information.\n";
        return exitUsage;
    }
    // Checked even when no plot was asked for, so a bad age is refused whatever the other options
    // are.
    for (float age : ages) {
        if (!std::isfinite(age)) {
            std::cerr << "pemlo-check: --age needs a finite number\n";
            return exitUsage;
        }
    }
    if (!std::isfinite(insertion)) {
        std::cerr << "pemlo-check: --insertion needs a finite number of degrees\n";
        return exitUsage;
    }

    // Declared outside the try block because findProblems() takes its address afterwards.
    HostPlant plant;
    try {
        // Without --plant the defaults of PlantDescription serve as the plant. A plant file that
        // cannot be used ends the run with status 2, before the parameter file is checked.
        plant = plantPath.empty() ? hostPlant(plant::PlantDescription{}, "pemlo-grow's own plant")
                                  : hostPlant(plant::readPlantFile(plantPath),
                                              "the plant file '" + printableText(plantPath) + "'");
    } catch (const plant::PlantFileError& e) {
        std::cerr << "pemlo-check: " << e.what() << '\n';
        return exitUsage;
    }

    const CheckedFile file = checkFile(path);
    std::vector<Finding> findings = findProblems(file, &plant);
    // Appended after the general findings, and the text report prints them in this order. The exit
    // status takes both kinds into account.
    for (Finding& f : leafShapeFindings(file, elements)) findings.push_back(std::move(f));

    // An unreadable parameter file does not end the run here: only the plot is dropped, and the
    // report still follows with the error that explains it.
    if (!plotPath.empty() && !file.readable()) {
        std::cerr << "pemlo-check: no plot: the file was not read\n";
    } else if (!plotPath.empty()) {
        // The default ages are taken from the tables the plug-in holds, so they can be chosen only
        // after the file has been read.
        if (ages.empty()) ages = defaultPlotAges(*file.plugin);
        // An empty string means that the plot was written. Otherwise the run ends with status 2
        // and no report is printed.
        const std::string problem = writePlotFile(plotPath, path, plotSvg(file, ages, insertion));
        if (!problem.empty()) {
            std::cerr << "pemlo-check: " << problem << '\n';
            return exitUsage;
        }
    }

    if (json) {
        writeJsonReport(std::cout, file, findings);
    } else {
        printReport(std::cout, file, findings);
    }
    // A report cut short (a full disk, a closed pipe) is no report: status 2, with the reason.
    return support::finishStandardOutput("pemlo-check",
                                         findingsFail(findings, strict) ? exitErrors : exitClean, exitUsage);
}
