// pemlo-fit: calibrates a parameter file's bending law from measured leaf midribs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "model/ParameterEntries.h"
#include "model/Version.h"
#include "support/InputFile.h"
#include "support/InstallLayout.h"
#include "support/OutputSet.h"
#include "support/QuotedInput.h"
#include "support/StandardOutput.h"
#include "tools/fit/Calibration.h"
#include "tools/fit/FitJson.h"
#include "tools/fit/FitPlot.h"
#include "tools/fit/FitReport.h"
#include "tools/fit/FittedCanopy.h"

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

// NAME=VALUE or NAME=LO:HI of --fix and --bounds.
fit::EntryRange entryRange(const std::string& text, bool fixed)
{
    const char* option = fixed ? "--fix" : "--bounds";
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw UsageError(std::string(option) + " needs " + (fixed ? "NAME=VALUE" : "NAME=LO:HI") + ", not '" +
                         text + "'");
    }
    auto number = [&](const std::string& field) {
        std::size_t used = 0;
        double value = 0.0;
        try {
            value = std::stod(field, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != field.size() || !std::isfinite(value)) {
            throw UsageError(std::string(option) + " " + text + ": '" + field + "' is not a finite number");
        }
        return value;
    };
    fit::EntryRange range;
    range.entry = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    if (fixed) {
        range.low = range.high = number(value);
    } else {
        const std::size_t colon = value.find(':');
        if (colon == std::string::npos) throw UsageError("--bounds needs NAME=LO:HI, not '" + text + "'");
        range.low = number(value.substr(0, colon));
        range.high = number(value.substr(colon + 1));
        if (!(range.low < range.high)) throw UsageError("--bounds " + text + ": LO must lie below HI");
    }
    return range;
}

// A group's value as a part of a file name: letters, digits and . _ - + kept, every other byte '_'.
std::string fileNamePart(const std::string& group)
{
    std::string part;
    for (char ch : group) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                           ch == '.' || ch == '_' || ch == '-' || ch == '+';
        part += plain ? ch : '_';
    }
    if (part.empty() || part == "." || part == "..") part = "_" + part;
    return part;
}

std::string withGroup(std::string path, const std::string& group)
{
    for (std::size_t at = path.find("{group}"); at != std::string::npos;
         at = path.find("{group}", at + group.size())) {
        path.replace(at, 7, group);
    }
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{
        "Fits the bending law of a Pemlo parameter file (bendZoneCenter, bendZoneShare, the bendAngle and "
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
    app.add_option("MIDRIBS", midribs,
                   "CSV of midrib points, one row per point, a leaf's rows from base to tip")
        ->required();
    CLI::Option* outOption = app.add_option(
        "--out", out,
        "the fitted parameter file to write (needed unless --json, --plot or --plant-out is given)");
    app.add_option("--base", base, "parameter file giving every entry that is not fitted")
        ->capture_default_str();
    app.add_option("--leaves", leavesFile, "CSV of one row per leaf, joined to MIDRIBS on the leaf column");
    app.add_option("--leaf-column", source.columns.leaf, "column of the leaf id")->capture_default_str();
    app.add_option("--age-column", source.columns.age, "column of the leaf age")->capture_default_str();
    app.add_option("--x-column", source.columns.x, "column of x, along the leaf's side")
        ->capture_default_str();
    app.add_option("--y-column", source.columns.y, "column of y, up")->capture_default_str();
    CLI::Option* plantOption = app.add_option("--plant-column", plantColumns,
                                              "column(s) naming the plant, comma-separated; their values "
                                              "joined make the plant (default: plant, when present)");
    app.add_option("--where", where, "keep only leaves whose COLUMN has VALUE (COLUMN=VALUE, repeatable)");
    app.add_option("--elements", options.law.elements, "elements a leaf is cut into")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--knots", knots,
                   "ages of the table knots, comma-separated, increasing (default: --knot-count "
                   "ages evenly over the training leaves' ages)");
    CLI::Option* knotCountOption =
        app.add_option("--knot-count", options.knotCount, "knots chosen from the data")
            ->capture_default_str()
            ->check(CLI::Range(1, 50));
    app.add_option("--test-fraction", options.testFraction,
                   "share of the plants held out for testing (by the plant "
                   "column when present, else by leaf)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 0.99));
    app.add_option("--seed", options.law.seed, "seed of the split and of the search")->capture_default_str();
    app.add_option("--starts", options.law.starts, "independent seeded starts of the search")
        ->capture_default_str()
        ->check(CLI::Range(1, 10000));
    app.add_option("--threads", options.law.threads, "threads for the starts (0: one per core)")
        ->capture_default_str()
        ->check(CLI::Range(0, 1024));
    app.add_option("--evaluations", options.law.globalEvaluations, "evaluations of each start's global stage")
        ->capture_default_str()
        ->check(CLI::Range(0, 100000000));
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
        ->capture_default_str()
        ->check(CLI::Validator(
            [](std::string& text) {
                double weight = 0.0;
                if (CLI::detail::lexical_cast(text, weight) && weight >= 0.0 && std::isfinite(weight)) {
                    return std::string();
                }
                return "a finite number of at least 0, got " + support::quotedInput(text);
            },
            "W >= 0", "at least zero"));
    app.add_option("--drawing", drawing,
                   "host: each element turned toward the downward vertical, as the host "
                   "does; plain: the angles simply summed")
        ->capture_default_str()
        ->check(CLI::IsMember({"host", "plain"}));
    app.add_flag("--per-leaf", options.perLeaf, "also fit the law to each leaf alone, as a diagnostic");
    CLI::Option* ageScaleOption = app.add_option("--age-scale", options.ages.scale,
                                                 "S of the host ages: the file's knots are S x data age + O, "
                                                 "in the host clock's unit")
                                      ->capture_default_str();
    CLI::Option* ageOffsetOption =
        app.add_option("--age-offset", options.ages.offset, "O of the host ages (see --age-scale)")
            ->capture_default_str();
    app.add_option("--min-zone-elements", options.law.minZoneElements,
                   "least number of elements the bending zone spans at every knot")
        ->capture_default_str();
    app.add_option(
           "--max-element-turn", options.law.maxElementTurnDegrees,
           "degrees no element may turn at any age of the tables, held by an exact penalty (0: no limit)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 180.0));
    std::string loss = "squared";
    CLI::Option* lossOption =
        app.add_option("--loss", loss,
                       "how leaf errors add up: squared, or soft-l1 (robust: squared below --loss-scale, "
                       "linear above)")
            ->capture_default_str()
            ->check(CLI::IsMember({"squared", "soft-l1"}));
    app.add_option("--loss-scale", options.law.lossScale, "scale of the soft-l1 loss, % of the leaf length")
        ->capture_default_str();
    app.add_option("--bootstrap", options.bootstrap,
                   "refits on the training plants drawn with replacement, for "
                   "5-95 % intervals of every fitted value (0: none)")
        ->capture_default_str()
        ->check(CLI::Range(0, 100000));
    std::vector<std::string> fixes, bounds;
    app.add_option("--fix", fixes,
                   "hold a fitted entry at a value, NAME=VALUE (bendZoneCenter, bendZoneShare, "
                   "bendAngle in degrees, bendZoneLength; repeatable)");
    app.add_option("--bounds", bounds, "bounds of a fitted entry, NAME=LO:HI (repeatable)");
    app.add_option("--monotone", options.law.monotone,
                   "hold a table from falling with age: bendAngle or bendZoneLength (repeatable)")
        ->check(CLI::IsMember({"bendAngle", "bendZoneLength"}));
    std::string groupBy;
    app.add_option("--group-by", groupBy,
                   "fit one file per value of COLUMN[,COLUMN]; {group} in --out, --json and "
                   "--plot names each group's files");
    app.add_option("--validation-folds", options.validationFolds,
                   "choose the file written among the candidates on this many folds of the training "
                   "plants (0: no choice, fit --knot-count or --knots with --loss)")
        ->capture_default_str()
        ->check(CLI::Range(0, 1000));
    std::string candidateKnots = "2,3,5,8";
    app.add_option("--candidates", candidateKnots,
                   "knot counts of the bent candidates, comma-separated; a straight leaf is always one "
                   "(default 2,3,5,8; --knot-count or --knots alone make one)");
    std::string candidateLosses = "squared,soft-l1";
    app.add_option(
        "--losses", candidateLosses,
        "losses of the candidates, comma-separated (default squared,soft-l1; --loss alone makes one)");
    app.add_option("--repeats", options.repeats,
                   "splits, choices and tests on the seeds from --seed, for the held-out figures' spread")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000));
    bool shapeOnly = false;
    app.add_flag("--shape-only", shapeOnly,
                 "search each law once, each leaf at its own best insertion angle, without the second search "
                 "from the host's angles");
    std::string plantOut;
    app.add_option("--plant-out", plantOut,
                   "write the host's insertion angles by rank as a plant file for pemlo-grow "
                   "(leaf.insertion_angle; needs a rank column)");
    app.add_option("--json", jsonPath, "write the report as JSON to this file");
    app.add_option("--plot", plotPath, "write an SVG plot of the fit to this file");
    bool canopy = false;
    app.add_flag("--canopy", canopy,
                 "also grow the demo stand from the written file and from it with straight leaves, by the "
                 "pemlo-grow beside this program, and report each canopy's mean tilt, chi and intercepted "
                 "light (a few seconds)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            app.exit(e);  // --help
            return support::finishStandardOutput("pemlo-fit", exitDone, exitUsage);
        }
        // The parser's message repeats the value given, which may be any length.
        std::cerr << "pemlo-fit: " << support::cutText(e.what(), 300)
                  << "\nRun with --help for more information.\n";
        return exitUsage;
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
        if (outOption->count() > 0 && out.empty())
            throw UsageError("--out: an empty name; name the parameter file to write");
        if (out.empty() && jsonPath.empty() && plotPath.empty() && plantOut.empty())
            throw UsageError("nothing to write: give --out FILE (or --json, --plot, --plant-out)");
        options.law.drawing = drawing == "host" ? fit::Drawing::host : fit::Drawing::plain;
        options.ages.given = ageScaleOption->count() > 0 || ageOffsetOption->count() > 0;
        options.law.loss = loss == "soft-l1" ? fit::Loss::softL1 : fit::Loss::squared;
        options.searchAtHostAngles = !shapeOnly;
        options.candidateKnotCounts.clear();
        if (knotCountOption->count() > 0) {
            options.candidateKnotCounts = {options.knotCount};
        } else {
            for (const std::string& k : commaList(candidateKnots)) {
                std::size_t used = 0;
                int count = 0;
                try {
                    count = std::stoi(k, &used);
                } catch (const std::exception&) {
                    used = 0;
                }
                if (used == 0 || used != k.size() || count < 1 || count > 50)
                    throw UsageError("--candidates: " + support::quotedInput(k) +
                                     " is not a knot count from 1 to 50");
                options.candidateKnotCounts.push_back(count);
            }
        }
        options.candidateLosses.clear();
        if (lossOption->count() > 0) {
            options.candidateLosses = {options.law.loss};
        } else {
            for (const std::string& l : commaList(candidateLosses)) {
                if (l != "squared" && l != "soft-l1")
                    throw UsageError("--losses: " + support::quotedInput(l) +
                                     " is not a loss (squared, soft-l1)");
                options.candidateLosses.push_back(l == "soft-l1" ? fit::Loss::softL1 : fit::Loss::squared);
            }
        }

        for (const std::string& f : fixes) options.law.ranges.push_back(entryRange(f, true));
        for (const std::string& b : bounds) options.law.ranges.push_back(entryRange(b, false));
        // An entry named twice would keep one of the two silently.
        for (std::size_t i = 0; i < options.law.ranges.size(); ++i) {
            for (std::size_t k = 0; k < i; ++k) {
                if (options.law.ranges[k].entry == options.law.ranges[i].entry) {
                    throw UsageError("--fix and --bounds name " + options.law.ranges[i].entry +
                                     " more than once: give each entry one value or one range");
                }
            }
        }
        source.columns.group = groupBy.empty() ? std::vector<std::string>{} : commaList(groupBy);
        for (const std::string& column : source.columns.group) {
            if (column.empty()) throw UsageError("--group-by: an empty column name in '" + groupBy + "'");
        }
        for (const std::string* path : {&out, &jsonPath, &plotPath, &plantOut}) {
            const bool named = path->find("{group}") != std::string::npos;
            if (named && groupBy.empty())
                throw UsageError("'" + *path + "' names {group}, which needs --group-by");
        }
        options.columns = source.columns;
        // Every option checked before the data is read.
        {
            fit::CalibrationOptions probe = options;
            if (probe.law.knots.empty()) probe.law.knots = {0.0f};
            fit::checkCalibrationOptions(probe);
        }
        options.law.baseParameters = fileText(base);
        const std::string growProgram = canopy ? fit::growProgramBeside(support::programFolder()) : "";

        const std::vector<fit::MeasuredLeaf> allLeaves = fit::readMidribs(source);
        std::mutex progress;
        const auto started = std::chrono::steady_clock::now();
        options.law.onStart = [&](int start, double objective) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (seconds < 1.0) return;
            std::lock_guard<std::mutex> lock(progress);
            std::fprintf(stderr, "pemlo-fit: start %d done, objective %.4f (%.1f s)\n", start + 1, objective,
                         seconds);
        };
        // The groups in the order they first appear; without --group-by, one of all leaves.
        std::vector<std::pair<std::string, std::vector<fit::MeasuredLeaf>>> groups;
        for (const fit::MeasuredLeaf& leaf : allLeaves) {
            auto found = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto& g) { return g.first == leaf.group; });
            if (found == groups.end()) {
                groups.emplace_back(leaf.group, std::vector<fit::MeasuredLeaf>{});
                found = std::prev(groups.end());
            }
            found->second.push_back(leaf);
        }
        if (groups.size() > 1) {
            for (const std::string* path : {&out, &jsonPath, &plotPath, &plantOut}) {
                if (!path->empty() && path->find("{group}") == std::string::npos) {
                    throw UsageError("--group-by " + groupBy + " gives " + std::to_string(groups.size()) +
                                     " groups: '" + *path + "' needs {group} to name one file per group");
                }
            }
        }
        std::ostringstream report;
        // Every output is refused now, before the fit, when it cannot be written: a
        // device, a pipe, an input, a name given twice, a missing folder.
        support::OutputSet outputs;
        for (const std::string& input : {midribs, leavesFile, base}) outputs.keepOff(input);
        struct GroupOutputs {
            std::ostream* parameters = nullptr;
            std::ostream* json = nullptr;
            std::ostream* plot = nullptr;
            std::ostream* plant = nullptr;
        };
        std::vector<GroupOutputs> groupOutputs;
        std::set<std::string> names;
        for (const auto& group : groups) {
            const std::string part = fileNamePart(group.first);
            if (!groupBy.empty() && !names.insert(part).second) {
                throw fit::DataError("two groups of --group-by " + groupBy + " give the file name part " +
                                     support::quotedInput(part));
            }
            GroupOutputs o;
            if (!out.empty()) o.parameters = &outputs.open(withGroup(out, part));
            if (!jsonPath.empty()) o.json = &outputs.open(withGroup(jsonPath, part));
            if (!plotPath.empty()) o.plot = &outputs.open(withGroup(plotPath, part));
            if (!plantOut.empty()) {
                if (!fit::wholeRanks(group.second)) {
                    throw fit::DataError(
                        "--plant-out needs a rank column ('" + source.columns.rank +
                        "') of whole ranks from 1 for every leaf" +
                        (group.first.empty() ? "" : " of the group " + support::quotedInput(group.first)));
                }
                o.plant = &outputs.open(withGroup(plantOut, part));
            }
            groupOutputs.push_back(o);
        }
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto& [group, leaves] = groups[g];
            fit::CalibrationOptions groupOptions = options;
            groupOptions.group = group;
            groupOptions.groups = static_cast<int>(groups.size());
            const fit::Calibration c = fit::calibrate(leaves, groupOptions);
            std::optional<fit::FittedCanopy> grown;
            if (canopy) grown = fit::growFittedCanopy(growProgram, c.parameters, c.law);
            const fit::FittedCanopy* grownCanopy = grown ? &*grown : nullptr;
            if (groups.size() > 1) report << "==== group " << support::cutText(group) << " ====\n";
            fit::printReport(report, c, groupOptions, grownCanopy);
            if (groups.size() > 1) report << "\n";
            if (groupOutputs[g].parameters != nullptr) *groupOutputs[g].parameters << c.parameters;
            if (groupOutputs[g].json != nullptr)
                *groupOutputs[g].json << fit::reportAsJson(c, groupOptions, grownCanopy).dump(2) << "\n";
            if (groupOutputs[g].plant != nullptr) *groupOutputs[g].plant << fit::hostPlantFile(c);
            if (groupOutputs[g].plot != nullptr)
                *groupOutputs[g].plot << fit::plotSvg(c, groupOptions, leaves);
        }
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
