// pemlo-check: says what a parameter file gives the plug-in and what in it is suspicious.
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "model/Version.h"
#include "plant/PlantDescription.h"
#include "support/CommandLine.h"
#include "support/InputFile.h"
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

using support::exitFailed;
using support::exitSuccess;
using support::exitUsage;

// Runs the checker from the command line: options first, then the plant to compare with, then the
// parameter file, its findings, the optional plot and finally the report. Steps that may end the
// run return a Stop, which is empty to go on and otherwise holds the exit status that main
// returns. Messages about the run go to standard error, so standard output carries only the
// report, the template or the help. The exit status comes from the findings unless standard output
// itself fails.
const char* const program = "pemlo-check";

using support::Stop;

// Filled by readOptions and read-only afterwards. An empty `path`, `plotPath` or `plantPath` means
// that the option was not given; `plotGiven` exists because an empty name typed after --plot must
// be told from no --plot.
struct Options {
    std::string path;
    std::string plotPath;
    bool plotGiven = false;
    std::vector<float> ages;
    double insertion = defaultInsertionDegrees;
    std::string plantPath;
    bool json = false;
    bool strict = false;
    bool templateOnly = false;
    int elements = defaultLeafElements;
};

std::string description()
{
    return "Reads a Pemlo parameter file with the plug-in's own code, prints the values the plug-in will "
           "hold and what in the file is suspicious.\nThe file's entries, units and ranges are described in "
           "docs/parameter-file.md; --template prints a file to start from.\n" +
           support::exitStatusHelp("without errors", "with errors (or, with --strict, warnings)",
                                   "or a plant file or a plot that cannot be used");
}

// The command line into `o`, with the checks that need no file; --help and --template stop here.
Stop readOptions(int argc, char** argv, Options& o)
{
    // The parser keeps references to the fields of `o` and writes them during parse, so the checks
    // on their values have to come after it.
    CLI::App app{description(), program};
    app.set_version_flag("--version", std::string(program) + " " + model::version());
    app.add_option("FILE", o.path, "the parameter file");
    app.add_flag("--template", o.templateOnly,
                 "print a complete, valid parameter file with every entry under its usual label, and exit");
    CLI::Option* plotOption = app.add_option(
        "--plot", o.plotPath, "write an SVG plot of the tables, laws, midrib and shrink factor to this file");
    // One value per --age, so that the file may follow it.
    app.add_option("--age", o.ages,
                   "an axis age for the law and midrib charts (repeatable; default: a few across "
                   "the tables)")
        ->allow_extra_args(false);
    app.add_option("--insertion", o.insertion,
                   "the midrib's lean from the upright at its base, in degrees (default " +
                       std::to_string(static_cast<int>(defaultInsertionDegrees)) + ")");
    app.add_option(
        "--plant", o.plantPath,
        "a plant file of pemlo-grow's: its main stem's and tillers' categories are held against the "
        "leaf range (default: pemlo-grow's own plant)");
    app.add_flag("--strict", o.strict, "exit 1 on warnings too, not only on errors");
    app.add_flag("--json", o.json, "print the report as JSON instead of text");
    app.add_option("--elements", o.elements,
                   "elements a leaf is cut into, for the warnings about its zone and folds")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports help and version requests as exceptions too, with exit code 0; a nonzero
        // code is a real mistake in the arguments.
        if (e.get_exit_code() != 0) return support::parseError(program, e.what());
        app.exit(e);  // --help
        return support::finishStandardOutput(program, exitSuccess, exitUsage);
    }
    o.plotGiven = plotOption->count() > 0;
    // This test precedes the template's output, so a refused combination prints no template. The
    // template in turn precedes the FILE checks, because it needs no input file.
    if (o.templateOnly && o.json) {
        return support::usageError(
            program, "--template prints a parameter file, which has no JSON form; --json reports on a FILE");
    }
    if (o.templateOnly) {
        std::cout << parameterFileTemplate();
        return support::finishStandardOutput(program, exitSuccess, exitUsage);
    }
    if (o.plotGiven && o.plotPath.empty())
        return support::usageError(program, "--plot needs a file name, not an empty one");
    if (o.path.empty()) return support::usageError(program, "FILE is required");
    // Standard input can be read through only once, so the second reader would find nothing left.
    if (support::namesStandardStream(o.path) && support::namesStandardStream(o.plantPath)) {
        return support::usageError(
            program, "FILE - and --plant - cannot both read standard input: give one of them a file");
    }
    // NaN and infinity are valid floats to a number parser, but they give a chart no usable age.
    for (float age : o.ages) {
        if (!std::isfinite(age)) return support::usageError(program, "--age needs a finite number");
    }
    if (!std::isfinite(o.insertion))
        return support::usageError(program, "--insertion needs a finite number of degrees");
    return std::nullopt;
}

// Reduces a plant description to what the leaf range is held against. `origin` is the wording for
// where the plant came from, and the tiller category counts only if the plant has tillers.
HostPlant hostPlant(const plant::PlantDescription& plant, const std::string& origin)
{
    HostPlant host;
    host.origin = origin;
    host.mainStemCategory = plant.mainStemCategory;
    host.tillerCategory = plant.tillerCategory;
    host.hasTillers = plant.tillerCount > 0;
    return host;
}

// The plant the leaf range is held against: --plant's file, or pemlo-grow's own.
Stop readPlant(const Options& o, HostPlant& plant)
{
    // Without --plant a default-constructed description stands in, so the comparison takes place
    // in either case. An unusable plant file ends the run before the parameter file is opened.
    try {
        plant = o.plantPath.empty() ? hostPlant(plant::PlantDescription{}, "pemlo-grow's own plant")
                                    : hostPlant(plant::readPlantFile(o.plantPath),
                                                "the plant file '" + printableText(o.plantPath) + "'");
    } catch (const plant::PlantFileError& e) {
        std::cerr << program << ": " << e.what() << '\n';
        return exitUsage;
    }
    return std::nullopt;
}

// Every finding on the file: the reader's, the values', the plant's and the leaf shape's.
std::vector<Finding> allFindings(const Options& o, const CheckedFile& file, const HostPlant& plant)
{
    std::vector<Finding> findings = findProblems(file, &plant);
    // The leaf shape findings go after the others, and the report keeps this order.
    for (Finding& f : leafShapeFindings(file, o.elements)) findings.push_back(std::move(f));
    return findings;
}

// --plot's file, when asked for and the file was read; a plot that cannot be written stops the run.
Stop writePlot(const Options& o, const CheckedFile& file)
{
    if (o.plotPath.empty()) return std::nullopt;
    // An unreadable file does not stop the run here, because the report still has to print the
    // error that explains it.
    if (!file.readable()) {
        std::cerr << program << ": no plot: the file was not read\n";
        return std::nullopt;
    }
    // Ages from --age replace the default ones altogether; the two sets are not merged.
    const std::vector<float> ages = o.ages.empty() ? defaultPlotAges(*file.plugin) : o.ages;
    const std::string problem = writePlotFile(o.plotPath, o.path, plotSvg(file, ages, o.insertion));
    if (!problem.empty()) {
        std::cerr << program << ": " << problem << '\n';
        return exitUsage;
    }
    return std::nullopt;
}

// Overloads the library's printFindings by taking Options first; the text branch goes through
// printReport and so includes the values.
void printFindings(const Options& o, const CheckedFile& file, const std::vector<Finding>& findings)
{
    if (o.json) {
        writeJsonReport(std::cout, file, findings);
    } else {
        printReport(std::cout, file, findings);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Reports of large tables are long: C's stdio need not be kept in step.
    std::ios::sync_with_stdio(false);
    Options o;
    if (const Stop stop = readOptions(argc, argv, o)) return *stop;
    HostPlant plant;
    if (const Stop stop = readPlant(o, plant)) return *stop;
    const CheckedFile file = checkFile(o.path);
    const std::vector<Finding> findings = allFindings(o, file, plant);
    // The plot is written before the report, so a plot that fails ends the run with its message
    // and no report on standard output.
    if (const Stop stop = writePlot(o, file)) return *stop;
    printFindings(o, file, findings);
    // A report cut short (a full disk, a closed pipe) is no report: status 2, with the reason.
    return support::finishStandardOutput(program, findingsFail(findings, o.strict) ? exitFailed : exitSuccess,
                                         exitUsage);
}
