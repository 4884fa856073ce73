// pemlo-fit: calibrates a parameter file's bending law from measured leaf midribs.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "model/Version.h"
#include "support/InstallLayout.h"
#include "tools/fit/Calibration.h"
#include "tools/fit/FitJson.h"
#include "tools/fit/FitPlot.h"
#include "tools/fit/FitReport.h"
#include "model/ParameterEntries.h"
#include "support/InputFile.h"
#include "support/OutputSet.h"
#include "support/QuotedInput.h"
#include "support/StandardOutput.h"

namespace {

constexpr int exitDone = 0;
constexpr int exitBadData = 1;
constexpr int exitUsage = 2;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string fileText(const std::string& path)
{
    try {
        return support::readInputFile(path, "the base parameter file");
    } catch (const support::InputError& e) {
        throw UsageError(e.what());
    }
}

std::string largestAgeText()
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", largestAge);
    return text;
}

std::vector<std::string> commaList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) items.push_back(item);
    return items;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Fits the bending law of a Pemlo parameter file (bendZoneCenter, bendZoneShare, the bendAngle and "
                 "bendZoneLength tables at age knots) to measured leaf midribs, with the plug-in's own law drawn as "
                 "the host draws a leaf, and writes the fitted file with a report.\nExit status: 0 on success, 1 for "
                 "bad data, 2 for bad usage.",
                 "pemlo-fit"};
    app.set_version_flag("--version", std::string("pemlo-fit ") + model::version());
    std::string midribs;
    std::string out;
    std::string base = support::exampleParameterFile(support::programFolder());
    std::string leavesFile;
    std::string plantColumns = "plant";
    std::string knots;
    std::string jsonPath;
    std::string plotPath;
    std::string drawing = "host";
    std::vector<std::string> where;
    fit::CalibrationOptions options;
    fit::MidribSource source;
    app.add_option("MIDRIBS", midribs, "CSV of midrib points, one row per point, a leaf's rows from base to tip")
        ->required();
    app.add_option("--out", out, "the fitted parameter file to write")->required();
    app.add_option("--base", base, "parameter file giving every entry that is not fitted")->capture_default_str();
    app.add_option("--leaves", leavesFile, "CSV of one row per leaf, joined to MIDRIBS on the leaf column");
    app.add_option("--leaf-column", source.columns.leaf, "column of the leaf id")->capture_default_str();
    app.add_option("--age-column", source.columns.age, "column of the leaf age")->capture_default_str();
    app.add_option("--x-column", source.columns.x, "column of x, along the leaf's side")->capture_default_str();
    app.add_option("--y-column", source.columns.y, "column of y, up")->capture_default_str();
    CLI::Option* plantOption =
        app.add_option("--plant-column", plantColumns, "column(s) naming the plant, comma-separated; their values "
                                                        "joined make the plant (default: plant, when present)");
    app.add_option("--where", where, "keep only leaves whose COLUMN has VALUE (COLUMN=VALUE, repeatable)");
    app.add_option("--elements", options.law.elements, "elements a leaf is cut into")->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--knots", knots, "ages of the table knots, comma-separated, increasing (default: --knot-count "
                                     "ages evenly over the training leaves' ages)");
    app.add_option("--knot-count", options.knotCount, "knots chosen from the data")->capture_default_str()
        ->check(CLI::Range(1, 50));
    app.add_option("--test-fraction", options.testFraction, "share of the plants held out for testing (by the plant "
                                                             "column when present, else by leaf)")
        ->capture_default_str()->check(CLI::Range(0.0, 0.99));
    app.add_option("--seed", options.law.seed, "seed of the split and of the search")->capture_default_str();
    app.add_option("--starts", options.law.starts, "independent seeded starts of the search")->capture_default_str()
        ->check(CLI::Range(1, 10000));
    app.add_option("--threads", options.law.threads, "threads for the starts (0: one per core)")->capture_default_str()
        ->check(CLI::Range(0, 1024));
    app.add_option("--evaluations", options.law.globalEvaluations, "evaluations of each start's global stage")
        ->capture_default_str()->check(CLI::Range(0, 100000000));
    app.add_option(
           "--global-leaves", options.law.globalLeaves,
           "leaves, spread over the ages, that the global stage fits (0: all); faster, less reliable; "
           "the polish fits all")
        ->capture_default_str()
        ->check(CLI::Range(0, 100000000));
    app.add_option("--polished-starts", options.law.polishedStarts,
                   "polish only this many of the starts, the best after a short polish (0: all)")
        ->capture_default_str()
        ->check(CLI::Range(0, 10000));
    app.add_option("--smooth", options.law.smooth, "weight of the smoothness penalty on neighbouring knots")
        ->capture_default_str()->check(CLI::Validator(
            [](std::string& text) {
                double weight = 0.0;
                if (CLI::detail::lexical_cast(text, weight) && weight >= 0.0 && std::isfinite(weight)) {
                    return std::string();
                }
                return "a finite number of at least 0, got " + support::quotedInput(text);
            },
            "W >= 0", "at least zero"));
    app.add_option("--drawing", drawing, "host: each element turned toward the downward vertical, as the host "
                                         "does; plain: the angles simply summed")
        ->capture_default_str()->check(CLI::IsMember({"host", "plain"}));
    app.add_flag("--per-leaf", options.perLeaf, "also fit the law to each leaf alone, as a diagnostic");
    app.add_option("--json", jsonPath, "write the report as JSON to this file");
    app.add_option("--plot", plotPath, "write an SVG plot of the fit to this file");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? exitDone : exitUsage;
    }

    try {
        source.midribs = midribs;
        source.leaves = leavesFile;
        source.columns.plant = commaList(plantColumns);
        source.columns.plantRequired = plantOption->count() > 0;
        for (const std::string& w : where) {
            const std::size_t equals = w.find('=');
            if (equals == std::string::npos || equals == 0) {
                throw UsageError("--where needs COLUMN=VALUE, not " + support::quotedInput(w));
            }
            source.where.emplace_back(w.substr(0, equals), w.substr(equals + 1));
        }
        for (const std::string& k : commaList(knots)) {
            std::size_t used = 0;
            float age = 0.0f;
            try {
                age = std::stof(k, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used == 0 || used != k.size() || !std::isfinite(age)) {
                throw UsageError("--knots: " + support::quotedInput(k) + " is not an age");
            }
            // A table's ages stay within what the look-up interpolates, as pemlo-check requires.
            if (std::fabs(age) > largestAge) {
                throw UsageError("--knots: " + support::quotedInput(k) + " is beyond " + largestAgeText() +
                                 ", the largest age a table can hold");
            }
            options.law.knots.push_back(age);
        }
        options.law.drawing = drawing == "host" ? fit::Drawing::host : fit::Drawing::plain;
        options.law.baseParameters = fileText(base);

        // Every output is refused now, before the fit, when it cannot be written: a
        // device, a pipe, an input, a name given twice, a missing folder.
        support::OutputSet outputs;
        for (const std::string& input : {midribs, leavesFile, base}) outputs.keepOff(input);
        std::ostream& parametersOut = outputs.open(out);
        std::ostream* jsonOut = jsonPath.empty() ? nullptr : &outputs.open(jsonPath);
        std::ostream* plotOut = plotPath.empty() ? nullptr : &outputs.open(plotPath);

        const std::vector<fit::MeasuredLeaf> leaves = fit::readMidribs(source);
        std::mutex progress;
        const auto started = std::chrono::steady_clock::now();
        options.law.onStart = [&](int start, double objective) {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (seconds < 1.0) return;
            std::lock_guard<std::mutex> lock(progress);
            std::fprintf(stderr, "pemlo-fit: start %d done, objective %.4f (%.1f s)\n", start + 1, objective, seconds);
        };
        const fit::Calibration c = fit::calibrate(leaves, options);

        std::ostringstream report;
        fit::printReport(report, c, options);
        parametersOut << c.parameters;
        if (jsonOut != nullptr) *jsonOut << fit::reportAsJson(c, options).dump(2) << "\n";
        if (plotOut != nullptr) *plotOut << fit::plotSvg(c, options, leaves);
        outputs.commit();
        std::cout << report.str();
        return support::finishStandardOutput("pemlo-fit", exitDone, exitUsage);
    } catch (const fit::DataError& e) {
        std::cerr << "pemlo-fit: " << e.what() << '\n';
        return exitBadData;
    } catch (const std::exception& e) {
        std::cerr << "pemlo-fit: " << e.what() << '\n';
        return exitUsage;
    }
}
