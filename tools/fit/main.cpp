// pemlo-fit: calibrates a parameter file's bending law from measured leaf midribs.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <CLI/CLI.hpp>

#include "model/ParameterEntries.h"
#include "model/Version.h"
#include "support/CommandLine.h"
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
#include "tools/fit/Groups.h"

namespace {

using support::exitFailed;
using support::exitSuccess;
using support::exitUsage;
using support::Stop;

// Turns the command line into calibration options, then fits one bending law per group of leaves
// and writes the files asked for. The parser fills `Options` by reference, conversion completes
// it, and reading the base file and the leaves adds the base text and the progress callback; from
// then on it is only read. The outputs are opened once the groups are known but before the fit,
// and are committed after the last group is done. The text report is held back until that commit
// has returned, and faults become exit statuses in `main`.
const char* const program = "pemlo-fit";

// A fault of the command line found while its values are converted.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command line as given, and the calibration's options made from it.
struct Options {
    std::string midribs;
    // Worked out from the program's folder each time an `Options` is made, so the help shows the
    // path that a run without --base would use.
    std::string base = support::exampleParameterFile(support::programFolder());
    std::string leavesFile;
    // A default that may be absent from the data: `Given::plantColumns` records whether the user
    // named the column, and only then is it marked as required.
    std::string plantColumns = "plant";
    std::string knots;
    std::string drawing = "host";
    std::string loss = "squared";
    std::string groupBy;
    // The help text of --candidates repeats this list by hand, as that of --losses repeats the
    // next one, so a changed default has to be changed there too.
    std::string candidateKnots = "2,3,5,8";
    std::string candidateLosses = "squared,soft-l1";
    std::vector<std::string> where;
    std::vector<std::string> fixes;
    std::vector<std::string> bounds;
    bool shapeOnly = false;
    bool canopy = false;
    std::string growProgram;  // found when --canopy is given
    fit::OutputNames names;
    fit::CalibrationOptions calibration;
    fit::MidribSource source;
};

// Which options were given at all, where a default differs from an option left out.
struct Given {
    // Tells `--out ""`, which is refused with its own message, from no --out at all, which is fine
    // as long as another output is named.
    bool out = false;
    bool plantColumns = false;
    bool knotCount = false;
    // Set when either of --age-scale and --age-offset is given, even with a value equal to its
    // default.
    bool ages = false;
    bool loss = false;
};

std::string description()
{
    return "Fits the bending law of a Pemlo parameter file (bendZoneCenter, bendZoneShare, the bendAngle and "
           "bendZoneLength tables at age knots) to measured leaf midribs, with the plug-in's own law drawn "
           "as "
           "the host draws a leaf, and writes the fitted file with a report.\n" +
           support::exitStatusHelp("on success", "for bad data",
                                   "or a base parameter file or an output file that cannot be used");
}

std::string largestAgeText()
{
    // %g writes at most six significant digits, a sign, a point and an exponent, which 32 bytes
    // hold with room to spare.
    char text[32];
    std::snprintf(text, sizeof text, "%g", largestAge);
    return text;
}

std::vector<std::string> commaList(const std::string& text)
{
    // Empty text gives an empty list, which is how an option left out adds nothing. An empty item
    // between commas is kept, so "2,,5" gives "2", "" and "5" for the caller to refuse, but a
    // trailing comma adds no item: "2,3," gives two. Spaces stay part of the items.
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) items.push_back(item);
    return items;
}

// The whole of `text` as a finite float or double; nothing when it is not one.
template <typename Number>
std::optional<Number> finiteNumber(const std::string& text)
{
    // Without this, a type such as int would compile, take the std::stod branch and lose its
    // fraction without a word.
    static_assert(std::is_same_v<Number, float> || std::is_same_v<Number, double>);
    std::size_t used = 0;
    Number value = 0;
    try {
        if constexpr (std::is_same_v<Number, float>) {
            // Parsing straight to float makes the library throw for a value beyond float's range,
            // such as 1e39, where a double narrowed afterwards would already have been accepted.
            value = std::stof(text, &used);
        } else {
            value = std::stod(text, &used);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // The library stops at the first character it cannot use, so "1.5x" leaves `used` at 3 against
    // a size of 4 and is refused. The texts "inf" and "nan" parse without an exception, hence the
    // test for a finite value.
    if (used == 0 || used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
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
    // Quotes both the whole option text and the failing field, since a range has two numbers and
    // either may be the wrong one.
    auto number = [&](const std::string& field) {
        const std::optional<double> value = finiteNumber<double>(field);
        if (!value)
            throw UsageError(std::string(option) + " " + text + ": '" + field + "' is not a finite number");
        return *value;
    };
    fit::EntryRange range;
    // Cut at the first '=', so a second one lands in the value, where the number conversion
    // refuses it. The name is taken as written, without being compared here with the names of the
    // fitted entries.
    range.entry = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    if (fixed) {
        // A held entry is a range of no width: bendAngle=30 gives low and high both 30. --bounds
        // cannot produce one, because it demands LO strictly below HI.
        range.low = range.high = number(value);
    } else {
        // Only the first colon splits: "x=1:2:3" leaves "2:3" as the high end, which is not a
        // number and is refused.
        const std::size_t colon = value.find(':');
        if (colon == std::string::npos) throw UsageError("--bounds needs NAME=LO:HI, not '" + text + "'");
        range.low = number(value.substr(0, colon));
        range.high = number(value.substr(colon + 1));
        if (!(range.low < range.high)) throw UsageError("--bounds " + text + ": LO must lie below HI");
    }
    return range;
}

// The options' texts into the calibration's options, with every check that needs no file; throws
// UsageError, or std::invalid_argument from the calibration's own checks.
void convertOptions(Options& o, const Given& given)
{
    // A reference, so what is set here lands in `o.calibration`, next to the fields that the
    // parser has already filled directly.
    fit::CalibrationOptions& options = o.calibration;
    o.source.midribs = o.midribs;
    o.source.leaves = o.leavesFile;
    o.source.columns.plant = commaList(o.plantColumns);
    o.source.columns.plantRequired = given.plantColumns;
    for (const std::string& w : o.where) {
        // Only the first '=' separates, so a value may itself hold one: "site=a=b" keeps leaves
        // whose column "site" has "a=b". An empty value is allowed, an empty column name is not.
        const std::size_t equals = w.find('=');
        if (equals == std::string::npos || equals == 0) {
            throw UsageError("--where needs COLUMN=VALUE, not " + support::quotedInput(w));
        }
        o.source.where.emplace_back(w.substr(0, equals), w.substr(equals + 1));
    }
    // With no --knots the loop does not run and the list stays empty, which leaves the ages to be
    // chosen from the data. The order given is kept as it is, not sorted.
    for (const std::string& k : commaList(o.knots)) {
        const std::optional<float> age = finiteNumber<float>(k);
        if (!age) throw UsageError("--knots: " + support::quotedInput(k) + " is not an age");
        // A table's ages stay within what the look-up interpolates, as pemlo-check requires.
        if (std::fabs(*age) > largestAge) {
            throw UsageError("--knots: " + support::quotedInput(k) + " is beyond " + largestAgeText() +
                             ", the largest age a table can hold");
        }
        options.law.knots.push_back(*age);
    }
    const fit::OutputNames& names = o.names;
    // Comes before the general test below, which would also catch an empty --out on its own but
    // would tell the user to give an option already given.
    if (given.out && names.parameters.empty())
        throw UsageError("--out: an empty name; name the parameter file to write");
    if (names.parameters.empty() && names.json.empty() && names.plot.empty() && names.plant.empty())
        throw UsageError("nothing to write: give --out FILE (or --json, --plot, --plant-out)");
    // The parser has let through just the two names, so anything but "host" is "plain" here. The
    // loss below relies on its own check in the same way; a new name needs both places changed.
    options.law.drawing = o.drawing == "host" ? fit::Drawing::host : fit::Drawing::plain;
    options.ages.given = given.ages;
    options.law.loss = o.loss == "soft-l1" ? fit::Loss::softL1 : fit::Loss::squared;
    options.searchAtHostAngles = !o.shapeOnly;
    options.candidateKnotCounts.clear();
    // A knot count given by the user leaves one count to consider, and the --candidates text is
    // not read. Otherwise every item of that text becomes a candidate, in the order written.
    if (given.knotCount) {
        options.candidateKnotCounts = {options.knotCount};
    } else {
        for (const std::string& k : commaList(o.candidateKnots)) {
            std::size_t used = 0;
            int count = 0;
            try {
                count = std::stoi(k, &used);
            } catch (const std::exception&) {
                // Sends a failed conversion to the one message below. "3.5" gets there as well:
                // std::stoi reads the 3 and stops, so `used` is 1 against a size of 3. The limits
                // 1 to 50 match those of --knot-count.
                used = 0;
            }
            if (used == 0 || used != k.size() || count < 1 || count > 50)
                throw UsageError("--candidates: " + support::quotedInput(k) +
                                 " is not a knot count from 1 to 50");
            options.candidateKnotCounts.push_back(count);
        }
    }
    options.candidateLosses.clear();
    if (given.loss) {
        // Uses the loss converted above, so that assignment has to stay ahead of this one.
        options.candidateLosses = {options.law.loss};
    } else {
        for (const std::string& l : commaList(o.candidateLosses)) {
            // A comma-separated list reaches the parser as one text, so its items are checked here
            // rather than by a membership check on the option.
            if (l != "squared" && l != "soft-l1")
                throw UsageError("--losses: " + support::quotedInput(l) +
                                 " is not a loss (squared, soft-l1)");
            options.candidateLosses.push_back(l == "soft-l1" ? fit::Loss::softL1 : fit::Loss::squared);
        }
    }

    // Both options feed one list, so the search for repeats below also finds an entry that is held
    // by one and bounded by the other, such as --fix bendAngle=30 with --bounds bendAngle=10:40.
    for (const std::string& f : o.fixes) options.law.ranges.push_back(entryRange(f, true));
    for (const std::string& b : o.bounds) options.law.ranges.push_back(entryRange(b, false));
    // An entry named twice would keep one of the two silently.
    for (std::size_t i = 0; i < options.law.ranges.size(); ++i) {
        // Compares each entry with those before it, so every pair is looked at once and none is
        // compared with itself.
        for (std::size_t k = 0; k < i; ++k) {
            if (options.law.ranges[k].entry == options.law.ranges[i].entry) {
                throw UsageError("--fix and --bounds name " + options.law.ranges[i].entry +
                                 " more than once: give each entry one value or one range");
            }
        }
    }
    o.source.columns.group = o.groupBy.empty() ? std::vector<std::string>{} : commaList(o.groupBy);
    for (const std::string& column : o.source.columns.group) {
        // Catches "a,,b" and ",a". A trailing comma does not get here, because the splitting adds
        // no item for it.
        if (column.empty()) throw UsageError("--group-by: an empty column name in '" + o.groupBy + "'");
    }
    fit::checkGroupNames(names, o.groupBy);
    // A copy, taken after the plant and group columns are filled in; a column set on the source
    // later than this would not reach the calibration's options.
    options.columns = o.source.columns;
    // Every option checked before the data is read.
    fit::CalibrationOptions probe = options;
    // Knots left to the data do not exist yet, so the check is given a single one at age 0. It
    // goes into the copy alone: put into `options`, it would pass for a --knots list from the user
    // and keep the ages from being chosen from the data.
    if (probe.law.knots.empty()) probe.law.knots = {0.0f};
    fit::checkCalibrationOptions(probe);
}

// The command line into `o`, with every check that needs no file; --help and --version stop here.
Stop readOptions(int argc, char** argv, Options& o)
{
    // The options added below are bound to fields of `o`, so parsing writes straight into them,
    // and the defaults shown in the help are the values those fields hold at this point.
    CLI::App app{description(), program};
    app.set_version_flag("--version", std::string(program) + " " + model::version());
    app.add_option("MIDRIBS", o.midribs,
                   "CSV of midrib points, one row per point, a leaf's rows from base to tip")
        ->required();
    // The returned pointer is kept because its count after parsing is what shows whether the
    // option was given. The same goes for the other options held in variables below.
    CLI::Option* outOption = app.add_option(
        "--out", o.names.parameters,
        "the fitted parameter file to write (needed unless --json, --plot or --plant-out is given)");
    app.add_option("--base", o.base, "parameter file giving every entry that is not fitted")
        ->capture_default_str();
    app.add_option("--leaves", o.leavesFile, "CSV of one row per leaf, joined to MIDRIBS on the leaf column");
    app.add_option("--leaf-column", o.source.columns.leaf, "column of the leaf id")->capture_default_str();
    app.add_option("--age-column", o.source.columns.age, "column of the leaf age")->capture_default_str();
    app.add_option("--x-column", o.source.columns.x, "column of x, along the leaf's side")
        ->capture_default_str();
    app.add_option("--y-column", o.source.columns.y, "column of y, up")->capture_default_str();
    CLI::Option* plantOption = app.add_option("--plant-column", o.plantColumns,
                                              "column(s) naming the plant, comma-separated; their values "
                                              "joined make the plant (default: plant, when present)");
    app.add_option("--where", o.where, "keep only leaves whose COLUMN has VALUE (COLUMN=VALUE, repeatable)");
    app.add_option("--elements", o.calibration.law.elements, "elements a leaf is cut into")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--knots", o.knots,
                   "ages of the table knots, comma-separated, increasing (default: --knot-count "
                   "ages evenly over the training leaves' ages)");
    CLI::Option* knotCountOption =
        app.add_option("--knot-count", o.calibration.knotCount, "knots chosen from the data")
            ->capture_default_str()
            ->check(CLI::Range(1, 50));
    app.add_option("--test-fraction", o.calibration.testFraction,
                   "share of the plants held out for testing (by the plant "
                   "column when present, else by leaf)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 0.99));
    app.add_option("--seed", o.calibration.law.seed, "seed of the split and of the search")
        ->capture_default_str();
    app.add_option("--starts", o.calibration.law.starts, "independent seeded starts of the search")
        ->capture_default_str()
        ->check(CLI::Range(1, 10000));
    app.add_option("--threads", o.calibration.law.threads, "threads for the starts (0: one per core)")
        ->capture_default_str()
        ->check(CLI::Range(0, 1024));
    app.add_option("--evaluations", o.calibration.law.globalEvaluations,
                   "evaluations of each start's global stage")
        ->capture_default_str()
        ->check(CLI::Range(0, 100000000));
    app.add_option(
           "--global-leaves", o.calibration.law.globalLeaves,
           "leaves, spread over the ages, that the global stage fits (0: all); faster, less reliable; "
           "the polish fits all")
        ->capture_default_str()
        ->check(CLI::Range(0, 100000000));
    app.add_option("--polished-starts", o.calibration.law.polishedStarts,
                   "polish only this many of the starts, the best after a short polish (0: all)")
        ->capture_default_str()
        ->check(CLI::Range(0, 10000));
    app.add_option("--smooth", o.calibration.law.smooth,
                   "weight of the smoothness penalty on neighbouring knots")
        ->capture_default_str()
        ->check(CLI::Validator(
            [](std::string& text) {
                double weight = 0.0;
                // Not-a-number fails the comparison with 0, while infinity passes it and is
                // stopped by the finite test. An empty string tells the parser that the value is
                // good, and any other text becomes its error message.
                if (CLI::detail::lexical_cast(text, weight) && weight >= 0.0 && std::isfinite(weight)) {
                    return std::string();
                }
                return "a finite number of at least 0, got " + support::quotedInput(text);
            },
            "W >= 0", "at least zero"));
    app.add_option("--drawing", o.drawing,
                   "host: each element turned toward the downward vertical, as the host "
                   "does; plain: the angles simply summed")
        ->capture_default_str()
        ->check(CLI::IsMember({"host", "plain"}));
    app.add_flag("--per-leaf", o.calibration.perLeaf, "also fit the law to each leaf alone, as a diagnostic");
    CLI::Option* ageScaleOption = app.add_option("--age-scale", o.calibration.ages.scale,
                                                 "S of the host ages: the file's knots are S x data age + O, "
                                                 "in the host clock's unit")
                                      ->capture_default_str();
    CLI::Option* ageOffsetOption =
        app.add_option("--age-offset", o.calibration.ages.offset, "O of the host ages (see --age-scale)")
            ->capture_default_str();
    app.add_option("--min-zone-elements", o.calibration.law.minZoneElements,
                   "least number of elements the bending zone spans at every knot")
        ->capture_default_str();
    app.add_option(
           "--max-element-turn", o.calibration.law.maxElementTurnDegrees,
           "degrees no element may turn at any age of the tables, held by an exact penalty (0: no limit)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 180.0));
    CLI::Option* lossOption =
        app.add_option("--loss", o.loss,
                       "how leaf errors add up: squared, or soft-l1 (robust: squared below --loss-scale, "
                       "linear above)")
            ->capture_default_str()
            ->check(CLI::IsMember({"squared", "soft-l1"}));
    app.add_option("--loss-scale", o.calibration.law.lossScale,
                   "scale of the soft-l1 loss, % of the leaf length")
        ->capture_default_str();
    app.add_option("--bootstrap", o.calibration.bootstrap,
                   "refits on the training plants drawn with replacement, for "
                   "5-95 % intervals of every fitted value (0: none)")
        ->capture_default_str()
        ->check(CLI::Range(0, 100000));
    app.add_option("--fix", o.fixes,
                   "hold a fitted entry at a value, NAME=VALUE (bendZoneCenter, bendZoneShare, "
                   "bendAngle in degrees, bendZoneLength; repeatable)");
    app.add_option("--bounds", o.bounds, "bounds of a fitted entry, NAME=LO:HI (repeatable)");
    app.add_option("--monotone", o.calibration.law.monotone,
                   "hold a table from falling with age: bendAngle or bendZoneLength (repeatable)")
        ->check(CLI::IsMember({"bendAngle", "bendZoneLength"}));
    app.add_option("--group-by", o.groupBy,
                   "fit one file per value of COLUMN[,COLUMN]; {group} in --out, --json and "
                   "--plot names each group's files");
    app.add_option("--validation-folds", o.calibration.validationFolds,
                   "choose the file written among the candidates on this many folds of the training "
                   "plants (0: no choice, fit --knot-count or --knots with --loss)")
        ->capture_default_str()
        ->check(CLI::Range(0, 1000));
    app.add_option("--candidates", o.candidateKnots,
                   "knot counts of the bent candidates, comma-separated; a straight leaf is always one "
                   "(default 2,3,5,8; --knot-count or --knots alone make one)");
    app.add_option(
        "--losses", o.candidateLosses,
        "losses of the candidates, comma-separated (default squared,soft-l1; --loss alone makes one)");
    app.add_option("--repeats", o.calibration.repeats,
                   "splits, choices and tests on the seeds from --seed, for the held-out figures' spread")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000));
    app.add_flag("--shape-only", o.shapeOnly,
                 "search each law once, each leaf at its own best insertion angle, without the second search "
                 "from the host's angles");
    app.add_option("--plant-out", o.names.plant,
                   "write the host's insertion angles by rank as a plant file for pemlo-grow "
                   "(leaf.insertion_angle; needs a rank column)");
    app.add_option("--json", o.names.json, "write the report as JSON to this file");
    app.add_option("--plot", o.names.plot, "write an SVG plot of the fit to this file");
    app.add_flag("--canopy", o.canopy,
                 "also grow the demo stand from the written file and from it with straight leaves, by the "
                 "pemlo-grow beside this program, and report each canopy's mean tilt, chi and intercepted "
                 "light (a few seconds)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The library reports --help and --version by an exception too, with exit code 0. A
        // nonzero code is a real fault of the command line.
        if (e.get_exit_code() != 0) return support::parseError(program, e.what());
        app.exit(e);  // --help
        // Returns a status even on success, since any value here makes `main` stop before it looks
        // for data.
        return support::finishStandardOutput(program, exitSuccess, exitUsage);
    }
    Given given;
    // The counts have meaning only after parsing; taken earlier they would all be 0 and every
    // option would look left out.
    given.out = outOption->count() > 0;
    given.plantColumns = plantOption->count() > 0;
    given.knotCount = knotCountOption->count() > 0;
    given.ages = ageScaleOption->count() > 0 || ageOffsetOption->count() > 0;
    given.loss = lossOption->count() > 0;
    try {
        convertOptions(o, given);
    } catch (const std::invalid_argument& e) {  // fit::GroupNameError and the calibration's checks
        return support::usageError(program, e.what());
    } catch (const UsageError& e) {
        // `UsageError` derives from std::runtime_error and so escapes the handler above. Both
        // kinds end as a usage error, before any input file has been read.
        return support::usageError(program, e.what());
    }
    return std::nullopt;
}

// The base parameter file's text into the calibration's options, and with --canopy the pemlo-grow to run.
void readBase(Options& o)
{
    o.calibration.law.baseParameters = support::readInputFile(o.base, "the base parameter file");
    // Looked up only with --canopy; otherwise the path stays empty, and the fit does not use it.
    if (o.canopy) o.growProgram = fit::growProgramBeside(support::programFolder());
}

// The measured leaves, with the search's progress reported on standard error once it takes a while.
std::vector<fit::MeasuredLeaf> readLeaves(Options& o)
{
    std::vector<fit::MeasuredLeaf> leaves = fit::readMidribs(o.source);
    // Taken once, after the midribs are read, so the seconds reported leave out the reading. With
    // several groups the clock is not restarted: a later group's lines show the time since this
    // point, not since its own fit began.
    const auto started = std::chrono::steady_clock::now();
    // Static because the callback is called long after this function has returned, when a local
    // mutex would be gone. All copies of the callback, one in each group's options, share it, so
    // lines from parallel starts do not mix.
    static std::mutex progress;
    o.calibration.law.onStart = [started](int start, double objective) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Starts that finish within the first second are not reported at all, so a quick fit
        // prints no progress. Later ones are numbered from 1: index 0 prints as start 1.
        if (seconds < 1.0) return;
        std::lock_guard<std::mutex> lock(progress);
        std::fprintf(stderr, "pemlo-fit: start %d done, objective %.4f (%.1f s)\n", start + 1, objective,
                     seconds);
    };
    return leaves;
}

// One group's open outputs, each null when not asked for.
struct GroupStreams {
    // These pointers own nothing. The streams come from the `OutputSet` in `main`, which stays
    // alive until the groups are written and committed.
    std::ostream* parameters = nullptr;
    std::ostream* json = nullptr;
    std::ostream* plot = nullptr;
    std::ostream* plant = nullptr;
};

// Every group's outputs opened in `outputs` now, before the fit, so that one that cannot be written
// (a device, a pipe, an input, a name given twice, a missing folder) is refused before any work.
std::vector<GroupStreams> openOutputs(const Options& o, const std::vector<fit::LeafGroup>& groups,
                                      support::OutputSet& outputs)
{
    // Has to come before the first open, so that an output naming one of the inputs is refused
    // instead of replacing the data being read.
    for (const std::string& input : {o.midribs, o.leavesFile, o.base}) outputs.keepOff(input);
    // One set of names per group, in the groups' order; the index `g` ties a group, its names and
    // its streams together here and again in the fit.
    const std::vector<fit::OutputNames> names = fit::groupOutputNames(o.names, o.groupBy, groups);
    std::vector<GroupStreams> streams;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const fit::OutputNames& n = names[g];
        GroupStreams s;
        if (!n.parameters.empty()) s.parameters = &outputs.open(n.parameters);
        if (!n.json.empty()) s.json = &outputs.open(n.json);
        if (!n.plot.empty()) s.plot = &outputs.open(n.plot);
        if (!n.plant.empty()) {
            // Tested only when a plant file is wanted, and before that file is opened. It is
            // thrown as a fault of the data, so it ends with another exit status than a bad
            // option; the group is named only when it has a name.
            if (!fit::wholeRanks(groups[g].leaves)) {
                throw fit::DataError(
                    "--plant-out needs a rank column ('" + o.source.columns.rank +
                    "') of whole ranks from 1 for every leaf" +
                    (groups[g].name.empty() ? "" : " of the group " + support::quotedInput(groups[g].name)));
            }
            s.plant = &outputs.open(n.plant);
        }
        streams.push_back(s);
    }
    return streams;
}

// Each group calibrated and its files written into its streams; gives the text report of all groups.
std::string fitGroups(const Options& o, const std::vector<fit::LeafGroup>& groups,
                      const std::vector<GroupStreams>& streams)
{
    // Gathered in memory instead of printed as it comes, so that a failure in a later group leaves
    // no partial report on standard output.
    std::ostringstream report;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const fit::LeafGroup& group = groups[g];
        const GroupStreams& s = streams[g];
        // A copy for each group, because the name and the number of groups are set on it while the
        // shared options stay unchanged for the next one.
        fit::CalibrationOptions groupOptions = o.calibration;
        groupOptions.group = group.name;
        groupOptions.groups = static_cast<int>(groups.size());
        const fit::Calibration c = fit::calibrate(group.leaves, groupOptions);
        std::optional<fit::FittedCanopy> grown;
        // Grown from the fitted text held in memory, so the canopy does not depend on a parameter
        // file having been asked for or committed yet.
        if (o.canopy) grown = fit::growFittedCanopy(o.growProgram, c.parameters, c.law);
        // Null without --canopy, which is how both reports learn that there is no canopy. It
        // points into `grown` and is good for this pass of the loop only.
        const fit::FittedCanopy* grownCanopy = grown ? &*grown : nullptr;
        if (groups.size() > 1) report << "==== group " << support::cutText(group.name) << " ====\n";
        fit::printReport(report, c, groupOptions, grownCanopy);
        if (groups.size() > 1) report << "\n";
        if (s.parameters != nullptr) *s.parameters << c.parameters;
        if (s.json != nullptr) *s.json << fit::reportAsJson(c, groupOptions, grownCanopy).dump(2) << "\n";
        if (s.plant != nullptr) *s.plant << fit::hostPlantFile(c);
        if (s.plot != nullptr) *s.plot << fit::plotSvg(c, groupOptions, group.leaves);
    }
    return report.str();
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    // A value means that the run is over, be it help, the version or a usage error, and is itself
    // the exit status. No value means go on.
    if (const Stop stop = readOptions(argc, argv, o)) return *stop;
    try {
        // Comes before the leaves, so an unreadable base file is reported first. Both reading
        // steps change `o`, and the later steps take it as const, so they have to run before
        // those.
        readBase(o);
        const std::vector<fit::LeafGroup> groups = fit::groupLeaves(readLeaves(o));
        support::OutputSet outputs;
        const std::vector<GroupStreams> streams = openOutputs(o, groups, outputs);
        const std::string report = fitGroups(o, groups, streams);
        // Reached only when every group has been fitted and written: an exception from any one of
        // them skips the commit for all. It also precedes the printing, so a commit that throws
        // leaves standard output empty.
        outputs.commit();
        std::cout << report;
        return support::finishStandardOutput(program, exitSuccess, exitUsage);
    } catch (const fit::DataError& e) {
        std::cerr << program << ": " << e.what() << '\n';
        // Bad data has its own status, apart from the one for files that cannot be used. This
        // handler and the next must stay above the one for std::exception, since handlers are
        // tried in order and that one would take everything.
        return exitFailed;
    } catch (const fit::GroupNameError& e) {
        // Group names can fail here as well as during option checks, because the groups' own
        // values are known only after the leaves are read.
        return support::usageError(program, e.what());
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << '\n';
        return exitUsage;
    }
}
