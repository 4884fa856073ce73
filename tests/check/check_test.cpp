// Tests of pemlo-check: one small file per finding, the printed values against StartPlugin, the plot, the
// exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>  // mkfifo
#include <sys/wait.h>  // WEXITSTATUS
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>  // std::system, std::strtof
#include <cstring>  // std::memcpy
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "plugin/ParameterFile.h"
#include "plugin/Pemlo.h"
#include "tests/support/ScratchFolderTest.h"
#include "tools/check/Check.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/EntryNotes.h"
#include "tools/check/Findings.h"
#include "tools/check/JsonReport.h"
#include "tools/check/Plot.h"
#include "tools/check/PlotFile.h"
#include "tools/check/TextReport.h"

using namespace check;  // the checker is what these tests hold

namespace {

namespace fs = std::filesystem;

const std::string examplePath = std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param";

// Reads the file anew on each call, so a test may change its copy freely. A file that cannot be
// opened gives no lines, and the helpers that index into the result need them.
std::vector<std::string> exampleLines()
{
    std::ifstream in(examplePath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Ends the last line with a newline too, which matters where a test compares the result with a
// whole text.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The example with lines `first` to `last` (from 1) replaced by `with`.
std::string exampleWith(int first, int last, const std::vector<std::string>& with)
{
    std::vector<std::string> lines = exampleLines();
    // `first` and `last` count from 1 and both are removed: 6 and 8 erase the indices 5, 6 and 7.
    lines.erase(lines.begin() + (first - 1), lines.begin() + last);
    // `with` may be shorter or longer than what it replaces, which moves the lines after it. An
    // empty one just deletes, as the cases with an entry left out do.
    lines.insert(lines.begin() + (first - 1), with.begin(), with.end());
    return joined(lines);
}

// Replaces a single line, so the numbers of the other lines stay as in the example.
std::string exampleWithLine(int line, const std::string& text)
{
    return exampleWith(line, line, {text});
}

// The example's first `count` lines, then `more`.
std::string exampleHead(int count, const std::vector<std::string>& more = {})
{
    std::vector<std::string> lines = exampleLines();
    // Cuts the file off after `count` lines: 27 keeps the whole example, and 10 stops after the
    // first of zone_length's two pairs.
    lines.resize(count);
    lines.insert(lines.end(), more.begin(), more.end());
    return joined(lines);
}

// Comparing bit patterns is stricter than ==: it tells 0 from -0 and lets a NaN equal itself.
// Copying the bytes is the defined way to get at them.
std::uint32_t bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The command goes through a shell, so callers put paths in single quotes and may add a
// redirection of their own. The output is discarded; -1 means that the shell did not exit
// normally, and it matches no expected status.
int runStatus(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The base class supplies the folder `dir` and `write`, which puts a text into a file and gives
// its path.
class CheckTest : public ScratchFolderTest {};

// ---------------------------------------------------------------- findings

// The findings of one file, printed for a failure message.
std::string printedFindings(const CheckedFile& file, const std::vector<Finding>& findings)
{
    std::ostringstream printed;
    printFindings(printed, file, findings);
    return printed.str();
}

// Most cases spoil one spot of the example, so that the expected finding stands alone. The wording
// is matched by a fragment, while the level, entry, line and number of findings are compared
// exactly.
TEST_F(CheckTest, EachSuspiciousFileGivesItsFindingWithLevelEntryLineAndColumn)
{
    using L = FindingLevel;
    // `says` picks the finding out of the list and `count` catches extra ones. Entry 0 stands for
    // a finding that belongs to no entry, such as a missing file or text after the last one.
    struct Case {
        const char* name;
        std::string text;  // empty: the file is not there
        FindingLevel level;
        int entry;
        int line;
        int column;  // 0: not checked
        const char* says;
        std::size_t count;  // findings about the file in all
    };
    // 5000 bytes is past the limit of 4 KiB, 4096 bytes, and the expected message quotes the
    // length.
    const std::string longLabel(5000, 'a');
    // Lines and columns count from 1. In "zone_center abc" the label takes 11 columns and the
    // blank one, so the word stands at column 13; a finding about the label itself or a whole pair
    // is at column 1. Where a case replaces lines by more or fewer, the expected line is that of
    // the changed text.
    const Case cases[] = {
        {"missing file", "", L::error, 0, 0, 0, "cannot be opened", 1},
        {"ends inside a table", exampleHead(10), L::error, bendZoneLengthEntry, 10, 0,
         "ends inside entry 6 (bendZoneLength), after 1 of its 2 pairs", 1},
        {"ends before an entry", exampleHead(14), L::error, torsionStartEntry, 14, 0, "ends before entry 8",
         1},
        {"word for a number", exampleWithLine(3, "zone_center abc"), L::error, bendZoneCenterEntry, 3, 13,
         "the word 'abc' stands where the value", 1},
        {"number glued to a word, a line below its label", exampleWith(3, 3, {"zone_center", "0.4x"}),
         L::error, bendZoneCenterEntry, 4, 1,
         "'0.4x' is read only in part: the plug-in takes '0.4' as the value of bendZoneCenter and 'x'", 1},
        {"word in a pair", exampleWithLine(7, "20 forty-five"), L::error, bendAngleEntry, 7, 4,
         "value of pair 2", 1},
        {"count beyond 32 bits", exampleWithLine(9, "zone_length 4294967296"), L::error, bendZoneLengthEntry,
         9, 13, "beyond its range", 1},
        {"decimal comma", exampleWithLine(3, "zone_center 0,4"), L::error, bendZoneCenterEntry, 3, 13,
         "numbers use a dot for the decimal point", 1},
        {"decimal comma in a pair", exampleWithLine(7, "20 45,5"), L::error, bendAngleEntry, 7, 4,
         "takes '45' as the value of a pair of bendAngle and ',5' as the next item", 1},
        {"hexadecimal float", exampleWithLine(4, "zone_share 0x1p-1"), L::error, bendZoneShareEntry, 4, 12,
         "hexadecimal numbers are not read", 1},
        {"fraction for a category", exampleWithLine(1, "leaf_max 3.5"), L::error, leafMaxCategoryEntry, 1, 10,
         "takes '3' as the value of leafMaxCategory and '.5' as the next item", 1},
        {"bendZoneLength empty", exampleWith(9, 11, {"zone_length 0"}), L::error, bendZoneLengthEntry, 9, 1,
         "every leaf element keeps its frame", 1},
        {"bendAngle empty", exampleWith(5, 8, {"bend_angle 0"}), L::error, bendAngleEntry, 5, 1,
         "past the bending zone start keep their frame", 1},
        {"torsionAngle empty", exampleWith(12, 14, {"torsion_angle -2"}), L::error, torsionAngleEntry, 12, 1,
         "past the torsion start keep their frame", 1},
        {"tillerAngle empty", exampleWith(19, 21, {"tiller_angle 0"}), L::error, tillerAngleEntry, 19, 1,
         "query 78", 1},
        {"tillerValue empty", exampleWith(22, 23, {"tiller_value 0"}), L::error, tillerValueEntry, 22, 1,
         "query 79", 1},
        // A plant without tillers: the empty tiller tables are never consulted.
        {"empty tiller range",
         exampleWith(17, 23, {"tiller_max 1", "tiller_min 2", "tiller_angle 0", "tiller_value 0"}), L::note,
         tillerMinCategoryEntry, 18, 1, "no category is a tiller", 1},
        {"empty leaf range", exampleWithLine(2, "leaf_min 4"), L::error, leafMinCategoryEntry, 2, 1,
         "no category is a leaf", 1},
        {"ages out of order", exampleWith(6, 8, {"0 0", "60 90", "20 45"}), L::warning, bendAngleEntry, 8, 1,
         "every age above 60 gets the value of the last stored pair, 45 degrees", 1},
        {"repeated age", exampleWith(10, 11, {"0 0.2", "0 0.5"}), L::warning, bendZoneLengthEntry, 11, 1,
         "steps there from 0.2", 1},
        {"label reads as a number", exampleWithLine(4, "7 0.7"), L::warning, bendZoneShareEntry, 4, 1,
         "probably shifted", 1},
        {"swapped lines, first", exampleWith(3, 4, {"zone_share 0.7", "zone_center 0.4"}), L::warning,
         bendZoneCenterEntry, 3, 1,
         "the label 'zone_share' is that of entry 4 (bendZoneShare), but it stands where entry 3 "
         "(bendZoneCenter)",
         2},
        {"swapped lines, second", exampleWith(3, 4, {"zone_share 0.7", "zone_center 0.4"}), L::warning,
         bendZoneShareEntry, 4, 1,
         "the label 'zone_center' is that of entry 3 (bendZoneCenter), but it stands where entry 4", 2},
        {"misspelt label", exampleWithLine(3, "zone_centre 0.4"), L::note, bendZoneCenterEntry, 3, 1,
         "the label 'zone_centre' is not the usual 'zone_center'", 1},
        {"label beyond 4 KiB", exampleWithLine(1, longLabel + " 3"), L::error, leafMaxCategoryEntry, 1, 1,
         "5000 bytes long, more than the 4 KiB", 1},
        {"angles in radians", exampleWith(6, 8, {"0 0", "20 0.8", "60 1.57"}), L::warning, bendAngleEntry, 5,
         1, "they look like radians", 1},
        // A forgotten entry is named; the labels read out of place after it are not listed one by one.
        {"entry left out", exampleWith(16, 16, {}), L::error, torsionPeakEntry, 16, 1,
         "torsion_peak is missing: the entries after it are shifted", 1},
        {"two entries left out", exampleWith(15, 16, {}), L::error, torsionStartEntry, 15, 1,
         "torsion_start and torsion_peak are missing: the entries after them are shifted", 1},
        {"optional entry left out between others", exampleWith(25, 25, {}), L::error, shrinkDurationEntry, 25,
         1, "shrink_duration is missing", 1},
        {"comment line", exampleWith(3, 3, {"# the bending zone", "zone_center 0.4"}), L::error,
         bendZoneCenterEntry, 3, 1, "comments are not allowed: the reader takes '# the bending zone'", 1},
        {"comment after a value", exampleWithLine(3, "zone_center 0.4 #middle"), L::error, bendZoneShareEntry,
         3, 17, "comments are not allowed", 1},
        {"comment where a number stands", exampleWithLine(3, "zone_center # 0.4"), L::error,
         bendZoneCenterEntry, 3, 13, "comments are not allowed", 1},
        {"comment after the last entry", exampleHead(27, {"# end of file"}), L::warning, 0, 28, 1,
         "comments are not allowed, but here it does no harm", 1},
        {"comment past where reading stopped",
         exampleWith(3, 4, {"zone_center abc", "# note", "zone_share 0.7"}), L::error, bendZoneCenterEntry, 3,
         13, "the word 'abc' stands where the value", 1},
        {"text after the last entry", exampleHead(27, {"", "comment here"}), L::warning, 0, 29, 1,
         "'comment'", 1},
        {"label without its value", exampleHead(23, {"shrink_start"}), L::warning, shrinkStartEntry, 24, 1,
         "keep their defaults", 1},
        {"share above 1", exampleWithLine(4, "zone_share 1.25"), L::warning, bendZoneShareEntry, 4, 1,
         "outside 0 to 1", 1},
        {"share below 0", exampleWithLine(4, "zone_share -0.5"), L::warning, bendZoneShareEntry, 4, 1,
         "outside 0 to 1", 1},
        {"share that overflows", exampleWithLine(4, "zone_share 3e38"), L::error, bendZoneShareEntry, 4, 12,
         "bendZoneShare 3e+38 is beyond 1e+06 in size", 2},
        {"length ratio that overflows", exampleWithLine(27, "length_ratio 3e38"), L::error,
         lengthShrinkRatioEntry, 27, 14, "lengthShrinkRatio 3e+38 is beyond 1e+06 in size", 2},
        {"angle that means nothing", exampleWithLine(8, "60 1e30"), L::error, bendAngleEntry, 8, 1,
         "the value 1e+30 degrees of pair 3 is beyond 1e+06 in size", 1},
        {"age that overflows", exampleWithLine(11, "1e38 0.5"), L::error, bendZoneLengthEntry, 11, 1,
         "the age 1e+38 of pair 2 is beyond 1e+30", 1},
        {"values whose difference overflows", exampleWith(22, 23, {"tiller_value 2", "0 -3e38", "100 3e38"}),
         L::error, tillerValueEntry, 24, 1,
         "between pairs 1 and 2, from -3e+38 to 3e+38, the look-up's difference", 1},
        {"zone past the tip", exampleWithLine(11, "60 1.5"), L::warning, bendZoneLengthEntry, 11, 1,
         "past the tip at age 60", 1},
        {"peak before start", exampleWithLine(16, "torsion_peak 0.05"), L::warning, torsionPeakEntry, 16, 1,
         "twists by only 0.947", 1},
        {"start at the tip", exampleWithLine(15, "torsion_start 1"), L::warning, torsionStartEntry, 15, 1,
         "no leaf element twists", 1},
        {"diameter ratio 0", exampleWithLine(26, "diam_ratio 0"), L::warning, diamShrinkRatioEntry, 26, 1,
         "0 or below", 1},
        {"length ratio above 1", exampleWithLine(27, "length_ratio 1.2"), L::warning, lengthShrinkRatioEntry,
         27, 1, "grow", 1},
        {"zero duration", exampleWithLine(25, "shrink_duration 0"), L::warning, shrinkDurationEntry, 25, 1,
         "no ramp", 1},
        {"duration left out", exampleHead(24), L::warning, shrinkStartEntry, 24, 1, "left out", 1},
        {"overlapping ranges", exampleWith(17, 18, {"tiller_max 4", "tiller_min 3"}), L::note,
         tillerMinCategoryEntry, 18, 1, "categories 3 to 3 are both", 1},
        {"more than a full turn", exampleWithLine(14, "60 400"), L::note, torsionAngleEntry, 14, 1,
         "400 degrees at age 60", 1},
    };
    for (const Case& c : cases) {
        // An empty text writes nothing and names a file that does not exist, which is the
        // missing-file case.
        const std::string path =
            c.text.empty() ? (dir / "absent.param").string() : write("case.param", c.text);
        const CheckedFile file = checkFile(path);
        const std::vector<Finding> findings = findProblems(file);
        const std::string printed = printedFindings(file, findings);
        // A wrong count does not end the case: the checks below still run, and the printed list
        // shows which finding was too many or lacking.
        EXPECT_EQ(findings.size(), c.count) << c.name << "\n" << printed;
        // Searching by wording keeps the test free of the order of the findings, which matters for
        // the cases that expect two.
        const auto match = std::find_if(findings.begin(), findings.end(), [&](const Finding& f) {
            return f.message.find(c.says) != std::string::npos;
        });
        // This has to be an ASSERT, since the lines below dereference the match. A failure here
        // ends the whole test, so the cases after it are not run.
        ASSERT_NE(match, findings.end()) << c.name << "\n" << printed;
        EXPECT_EQ(match->level, c.level) << c.name;
        EXPECT_EQ(match->entry, c.entry) << c.name;
        EXPECT_EQ(match->line, c.line) << c.name;
        // Some cases leave the column at 0, such as a file that ends too early, where no item
        // stands to point at.
        if (c.column > 0) {
            EXPECT_EQ(match->column, c.column) << c.name;
        }
    }
}

// The warning depends on the file and on the plant together, so the same leaf range is tried with
// different plants and with none.
TEST_F(CheckTest, LeafRangeOverTheHostPlantsStemOrTillersIsAWarning)
{
    // The two numbers are the main stem's category and the tillers' category, as the expected
    // messages show; the flag says whether the plant has tillers.
    const HostPlant withTillers{"the plant", 1, 2, true};
    const HostPlant withoutTillers{"the plant", 1, 2, false};
    struct Case {
        const char* name;
        std::string text;
        const HostPlant* plant;
        const char* says;  // empty: no warning
    };
    const Case cases[] = {
        {"the example", exampleHead(27), &withTillers, ""},
        {"no plant given", exampleWithLine(2, "leaf_min 1"), nullptr, ""},
        {"stem and tillers", exampleWithLine(2, "leaf_min 1"), &withTillers,
         "the leaf range 1 to 3 takes in the main stem's category 1 and the tillers' category 2 of the "
         "plant"},
        {"tillers", exampleWithLine(2, "leaf_min 2"), &withTillers, "takes in the tillers' category 2 of"},
        {"a plant without tillers", exampleWithLine(2, "leaf_min 2"), &withoutTillers, ""},
        {"leaf range not read", exampleHead(1), &withTillers, ""},
    };
    for (const Case& c : cases) {
        // The text is checked directly and the name is a mere label; no file is written.
        const CheckedFile file = checkText("case.param", c.text);
        const std::vector<Finding> findings = findProblems(file, c.plant);
        const auto match = std::find_if(findings.begin(), findings.end(), [](const Finding& f) {
            return f.message.find("the leaf range") != std::string::npos;
        });
        // For a case without a warning there is no match to look into, so the loop must move on
        // before the dereference below.
        if (*c.says == '\0') {
            EXPECT_EQ(match, findings.end()) << c.name << "\n" << printedFindings(file, findings);
            continue;
        }
        ASSERT_NE(match, findings.end()) << c.name << "\n" << printedFindings(file, findings);
        EXPECT_NE(match->message.find(c.says), std::string::npos) << c.name << ": " << match->message;
        EXPECT_EQ(match->level, FindingLevel::warning) << c.name;
        EXPECT_EQ(match->entry, leafMinCategoryEntry) << c.name;
        EXPECT_EQ(match->line, 2) << c.name;
    }
}

// Holds the complete output for one finding, including punctuation. The prefix of path, line and
// column comes first, then the level and the entry.
TEST_F(CheckTest, FindingLineNamesLevelEntryLabelAndLine)
{
    const std::string path = write("shifted.param", exampleWithLine(4, "zone_share 1.25"));
    const CheckedFile file = checkFile(path);
    std::ostringstream printed;
    printFindings(printed, file, findProblems(file));
    // The last line checks both forms of the count: "1 warning" in the singular, "0 errors" and "0
    // notes" in the plural.
    EXPECT_EQ(printed.str(), path +
                                 ":4:1: warning: entry 4, zone_share (bendZoneShare): bendZoneShare 1.25 "
                                 "lies outside 0 to 1: the stretch beyond the zone bends backwards, by "
                                 "(bendZoneShare - 1) of bendAngle\n0 errors, 1 warning, 0 notes\n");
}

// Notes are left out here; the template test below demands no findings at all for the same text.
TEST_F(CheckTest, ExampleFileGivesNoErrorAndNoWarning)
{
    const CheckedFile file = checkFile(examplePath);
    const std::vector<Finding> findings = findProblems(file);
    EXPECT_EQ(countLevel(findings, FindingLevel::error), 0);
    EXPECT_EQ(countLevel(findings, FindingLevel::warning), 0);
}

// ---------------------------------------------------------------- printed values

// The text report parsed back: the tokens after an entry's printed name, a table's rows.
struct PrintedValues {
    // The report's lines in their order; rows() depends on it, since a row belongs to the heading
    // above it.
    std::vector<std::string> lines;

    // Splits at white space of any length, so the report may align its columns without upsetting
    // the tests.
    static std::vector<std::string> tokens(const std::string& text)
    {
        std::istringstream words(text);
        std::vector<std::string> out;
        for (std::string w; words >> w;) out.push_back(w);
        return out;
    }

    // Six leading blanks mark a table row, whereas an entry's own line has two. The search with
    // rfind from position 0 can match at the start of the line and nowhere else.
    static bool isRow(const std::string& line) { return line.rfind("      ", 0) == 0; }

    // Finds an entry by its printed name and gives the words after it. The blank required after
    // the name keeps one name from matching a longer one that begins with it.
    std::vector<std::string> line(const std::string& name) const
    {
        for (const std::string& l : lines) {
            if (!isRow(l) && l.rfind("  " + name + " ", 0) == 0) return tokens(l.substr(name.size() + 2));
        }
        // An empty result means that the name was not printed; callers assert at least one token
        // before they index.
        return {};
    }

    // Collects the rows that follow the heading of `table`. The flag goes on at that heading and
    // off at the next line that is no row, so the rows of other tables are passed over.
    std::vector<std::vector<std::string>> rows(const std::string& table) const
    {
        std::vector<std::vector<std::string>> out;
        bool inside = false;
        for (const std::string& l : lines) {
            if (isRow(l)) {
                if (inside) out.push_back(tokens(l));
            } else {
                inside = l.rfind("  " + table + " ", 0) == 0;
            }
        }
        return out;
    }
};

// Keeps the lines unparsed; line() and rows() split them when asked.
PrintedValues parsePrinted(const std::string& text)
{
    PrintedValues printed;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) printed.lines.push_back(line);
    return printed;
}

// strtof rounds the decimal text to a float in one step. Reading a double first would round twice
// and could change the last bit, which the comparisons by bits() would report.
float parsedFloat(const std::string& text)
{
    return std::strtof(text.c_str(), nullptr);
}

// Compares the printed rows and the JSON array with the table that StartPlugin built, pair by
// pair. A failed ASSERT leaves just this function, so the caller goes on with its next entry.
void expectSameTable(const PrintedValues& printed, const nlohmann::ordered_json& json,
                     const std::string& name, const Pemloparameter& table, bool angle,
                     const std::string& file)
{
    const auto rows = printed.rows(name);
    // The sizes are settled first because the loop indexes the printed rows and the JSON by the
    // plug-in's count.
    ASSERT_EQ(rows.size(), table.points.size()) << file << " " << name;
    ASSERT_EQ(json.size(), table.points.size()) << file << " " << name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const couple& c = table.points[i];
        // An angle's row has three columns, the age, the degrees and the stored radians; other
        // tables have two. The stored value is the last column in both, hence back() below.
        ASSERT_EQ(rows[i].size(), angle ? 3u : 2u) << file << " " << name;
        EXPECT_EQ(bits(parsedFloat(rows[i][0])), bits(c.x)) << file << " " << name << " pair " << i;
        EXPECT_EQ(bits(parsedFloat(rows[i].back())), bits(c.y)) << file << " " << name << " pair " << i;
        EXPECT_EQ(bits(json[i]["age"].get<float>()), bits(c.x)) << file << " " << name << " pair " << i;
        EXPECT_EQ(bits(json[i][angle ? "radians" : "value"].get<float>()), bits(c.y)) << file << " " << name;
        if (angle) {
            // The degrees column converts, as the reader does, to the stored radians.
            const float degrees = parsedFloat(rows[i][1]);
            // The factor is pi / 180. The product is taken in double and rounded once to float; in
            // float arithmetic the factor itself would be rounded first and the last bit could
            // differ.
            EXPECT_EQ(bits(static_cast<float>(static_cast<double>(degrees) * 0.017453292519943295)),
                      bits(c.y))
                << file << " " << name << " pair " << i;
        }
    }
}

// Three views of one file must agree to the bit: the text report, the JSON report and the plug-in
// that StartPlugin builds from the same path. The cases include files read only in part, where
// defaults fill the rest.
TEST_F(CheckTest, PrintedAndJsonValuesEqualWhatStartPluginBuilds)
{
    struct Case {
        const char* name;
        std::string text;
        // One flag for each optional entry in file order: true when its value comes from the file,
        // false when the default stands.
        bool shrinkFromFile[4];
    };
    const Case cases[] = {
        {"example", exampleHead(27), {true, true, true, true}},
        {"a table out of order on fewer lines, with a y of 0.15 degrees",
         exampleWith(5, 8, {"bend_angle 3 0 0 60 90", "20 0.15"}),
         {true, true, true, true}},
        {"optional values left out", exampleHead(25), {true, true, false, false}},
        {"stopped inside a table", exampleHead(7), {false, false, false, false}},
        {"negative categories and a numeric label",
         exampleWith(1, 2, {"1 -1", "leaf_min -5"}),
         {true, true, true, true}},
    };
    // Only the address is used, as StartPlugin's second argument; the number means nothing.
    int owner = 0;
    for (const Case& c : cases) {
        const std::string path = write("values.param", c.text);
        const CheckedFile file = checkFile(path);
        std::ostringstream text;
        printValues(text, file);
        const PrintedValues printed = parsePrinted(text.str());
        const nlohmann::ordered_json json = reportAsJson(file, findProblems(file));
        const nlohmann::ordered_json& values = json["values"];
        // Held by a unique_ptr so that the plug-in of one case is gone before the next is built.
        const std::unique_ptr<PemloPlugin> built(StartPlugin(path, &owner));
        const model::Parameters p = parametersOf(*built);

        // The two category ranges are printed as one line for two entries, unlike the other
        // values, so they are checked apart from the loop over the entries.
        const struct {
            const char* name;
            int maxEntry;
            int minEntry;
        } ranges[] = {
            {"leaf categories (leaf_min to leaf_max)", leafMaxCategoryEntry, leafMinCategoryEntry},
            {"tiller categories (tiller_min to tiller_max)", tillerMaxCategoryEntry, tillerMinCategoryEntry}};
        for (const auto& r : ranges) {
            // categoryField is a pointer to a member, which lets the entry table choose the field;
            // the test needs no list of fields of its own.
            const std::int64_t high = p.*parameterEntry(r.maxEntry).categoryField;
            const std::int64_t low = p.*parameterEntry(r.minEntry).categoryField;
            const std::vector<std::string> tokens = printed.line(r.name);
            ASSERT_GE(tokens.size(), 1u) << c.name << " " << r.name;
            // A lower limit above the upper one makes an empty range, printed as "none". Otherwise
            // the first token is the low limit and the third the high one, with a word between
            // them.
            if (low > high) {
                EXPECT_EQ(tokens[0], "none") << c.name << " " << r.name;
            } else {
                ASSERT_GE(tokens.size(), 3u) << c.name << " " << r.name;
                EXPECT_EQ(std::stoll(tokens[0]), low) << c.name << " " << r.name;
                EXPECT_EQ(std::stoll(tokens[2]), high) << c.name << " " << r.name;
            }
            // JSON gives the two limits as they are, also for an empty range, so this check stands
            // outside the branch.
            EXPECT_EQ(values[parameterEntry(r.minEntry).field].get<std::int64_t>(), low) << c.name;
            EXPECT_EQ(values[parameterEntry(r.maxEntry).field].get<std::int64_t>(), high) << c.name;
        }
        // Entries are numbered from 1, so the loop includes parameterEntryCount.
        for (int entry = 1; entry <= parameterEntryCount; ++entry) {
            const ParameterEntry& e = parameterEntry(entry);
            const std::string title = file.entryTitle(entry);
            if (e.kind == EntryKind::table) {
                expectSameTable(printed, values[e.field], title, p.*e.tableField, e.angles, c.name);
                continue;
            }
            // Categories were compared above; what remains from here on is the single numbers.
            if (e.kind != EntryKind::number) continue;
            const float value = p.*e.numberField;
            const std::vector<std::string> tokens = printed.line(title);
            ASSERT_GE(tokens.size(), 1u) << c.name << " " << title;
            EXPECT_EQ(bits(parsedFloat(tokens[0])), bits(value)) << c.name << " " << title;
            const nlohmann::ordered_json& v = values[e.field];
            // An optional number is an object with "value" and "source" in JSON, a required one a
            // bare number.
            EXPECT_EQ(bits((e.optional ? v["value"] : v).get<float>()), bits(value))
                << c.name << " " << title;
            if (e.optional) {
                // The flags count from 0 at the first optional entry, so its number is subtracted
                // before indexing.
                const std::string source =
                    c.shrinkFromFile[entry - firstOptionalParameterEntry] ? "file" : "default";
                // The text report ends an optional entry's line with the word that tells where the
                // value came from.
                EXPECT_EQ(tokens.back(), source) << c.name << " " << title;
                EXPECT_EQ(v["source"], source) << c.name << " " << title;
            }
        }
    }
}

// Programs that read the JSON depend on its keys, so their names and their order are both fixed
// here, for a file with exactly one finding.
TEST_F(CheckTest, JsonFindingsKeepTheirShapeAndGainAColumn)
{
    const CheckedFile file = checkText("comma.param", exampleWithLine(3, "zone_center 0,4"));
    const nlohmann::ordered_json json = reportAsJson(file, findProblems(file));
    ASSERT_EQ(json["findings"].size(), 1u);
    const nlohmann::ordered_json& f = json["findings"][0];
    std::vector<std::string> keys;
    // ordered_json keeps the keys as they were inserted; the plain json type would sort them, and
    // the order could not be checked.
    for (const auto& item : f.items()) keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"level", "entry", "field", "label", "line", "column", "message"}));
    EXPECT_EQ(f["level"], "error");
    EXPECT_EQ(f["entry"], bendZoneCenterEntry);
    EXPECT_EQ(f["label"], "zone_center");
    EXPECT_EQ(f["line"], 3);
    // The value "0,4" starts after the 11 letters of zone_center and a blank, at column 13.
    EXPECT_EQ(f["column"], 13);
    EXPECT_EQ(json["errors"], 1);
}

// Reads the table in the reference document and compares its cells with the reader's own entries,
// so that a change to one without the other fails.
TEST_F(CheckTest, ReferenceDocumentListsEveryEntryAsTheReaderKnowsIt)
{
    std::ifstream in(std::string(PEMLO_DOCS_DIR) + "/parameter-file.md");
    int next = 1;
    for (std::string line; std::getline(in, line);) {
        // Looks for the row of the entry due next, so the rows must come in ascending order. Other
        // lines are skipped, and a row that is missing or out of place leaves `next` standing.
        if (line.rfind("| " + std::to_string(next) + " | ", 0) != 0) continue;
        std::vector<std::string> cells;
        // Dropping the leading bar makes the entry's number cells[0]; label, field, kind and unit
        // follow as 1 to 4.
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) {
            cell.erase(0, cell.find_first_not_of(' '));
            // A cell of blanks was emptied by the line above. Here find_last_not_of then gives
            // npos, and adding 1 wraps it to 0, a valid position in the empty string.
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        ASSERT_GE(cells.size(), 6u) << line;
        const ParameterEntry& e = parameterEntry(next);
        EXPECT_EQ(cells[1], "`" + std::string(e.label) + "`") << line;
        EXPECT_EQ(cells[2], "`" + std::string(e.field) + "`") << line;
        const char* kind = e.kind == EntryKind::category ? "category"
                           : e.kind == EntryKind::table  ? "table"
                                                         : "number";
        EXPECT_EQ(cells[3], std::string(kind) + (e.optional ? ", optional" : "")) << line;
        EXPECT_EQ(cells[4], entryNotes(next).unit) << line;
        ++next;
    }
    // After the last row `next` is one past the count. This also catches a document that cannot be
    // opened, where the loop does not run and `next` is still 1.
    EXPECT_EQ(next, parameterEntryCount + 1) << "entries found in the document";
}

// ---------------------------------------------------------------- hostile input

TEST_F(CheckTest, TemplateIsAValidFileWithEveryEntryUnderItsUsualLabel)
{
    const std::string text = parameterFileTemplate();
    // Byte for byte, so a change to the example file has to be made in the template as well, and
    // the other way round.
    EXPECT_EQ(text, joined(exampleLines()));
    const CheckedFile file = checkText("template", text);
    EXPECT_EQ(file.report.entriesRead, parameterEntryCount);
    // Stricter than the test of the example above: not even a note may appear.
    EXPECT_EQ(findProblems(file).size(), 0u) << printedFindings(file, findProblems(file));
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        EXPECT_EQ(file.entries[entry].label, parameterEntry(entry).label) << entry;
    }
}

// A named pipe is accepted and read like a file, whereas a device, an oversized file, a folder and
// a missing file each end in a single error and a report without values.
TEST_F(CheckTest, FilesThatAreNoParameterFilesGiveOneErrorAndNoValues)
{
    const std::string fifo = (dir / "fifo.param").string();
    // The pipe has to exist before the thread starts; otherwise the stream would create a regular
    // file under that name.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer opens the pipe once; a checker that opened it twice would hang.
    std::thread writer([&] { std::ofstream(fifo) << joined(exampleLines()); });
    const CheckedFile piped = checkFile(fifo);
    // Opening a pipe waits for the other end, which is why the writer has a thread of its own. It
    // must be joined before it is destroyed, or the program ends.
    writer.join();
    EXPECT_TRUE(piped.readable());
    EXPECT_EQ(piped.report.entriesRead, parameterEntryCount);
    EXPECT_EQ(findProblems(piped).size(), 0u);

    std::ofstream(dir / "huge.param").close();
    // One byte past the cap is the smallest size that must be refused.
    fs::resize_file(dir / "huge.param", largestCheckedFile + 1);  // sparse: no disk used
    struct Case {
        const char* name;
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        // Refused before a byte is read, not read up to the cap.
        {"endless zeros", "/dev/zero", "is a device"},
        {"a file past the cap", (dir / "huge.param").string(), "larger than 64 MiB"},
        {"a folder", dir.string(), "cannot be read"},
        {"no file", (dir / "absent").string(), "cannot be opened"},
    };
    for (const Case& c : cases) {
        // Leaves out a case whose path this system lacks, such as /dev/zero. The absent file is
        // let through, since its absence is what that case tests.
        if (!fs::exists(c.path) && c.path.find("absent") == std::string::npos) continue;
        const CheckedFile file = checkFile(c.path);
        const std::vector<Finding> findings = findProblems(file);
        ASSERT_EQ(findings.size(), 1u) << c.name << "\n" << printedFindings(file, findings);
        EXPECT_EQ(findings[0].level, FindingLevel::error) << c.name;
        EXPECT_NE(findings[0].message.find(c.says), std::string::npos) << c.name;
        // The text held may exceed the cap by 64 KiB at the most, so a refused file cannot fill
        // the memory.
        EXPECT_LE(file.text.size(), largestCheckedFile + (64u << 10)) << c.name;
        std::ostringstream report;
        printReport(report, file, findings);
        // This is the heading of the printed values. Without it, the report does not present
        // defaults as if they came from the file.
        EXPECT_EQ(report.str().find("What the plug-in holds"), std::string::npos) << c.name;
        EXPECT_TRUE(reportAsJson(file, findings)["values"].is_null()) << c.name;
    }
}

// The file name and the label both carry bytes that would upset a terminal, and the whole report
// is checked, not just the places where they are expected.
TEST_F(CheckTest, FileNamesAndLabelsArePrintedWithOddBytesEscaped)
{
    // In the literals a hexadecimal escape takes in as many hex digits as follow, so the blank
    // after \xff and the bracket after \x1b are what end them.
    const std::string path = write("odd\x01\xff name.param", exampleWithLine(3, "zone\x1b[31m 0.4"));
    const CheckedFile file = checkFile(path);
    std::ostringstream report;
    printReport(report, file, findProblems(file));
    const std::string text = report.str();
    // The newline is the one control byte allowed. The cast to unsigned matters, as bytes from
    // 0x80 up may be negative in a plain char.
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (u >= 0x20 && u < 0x7F)) << "byte " << static_cast<int>(u) << " in\n"
                                                          << text;
    }
    // The escapes use capital hex digits. The line is a note at 3:1 because the label differs from
    // the usual one while the value still reads well.
    EXPECT_NE(text.find("odd\\x01\\xFF name.param:3:1: note: entry 3, zone\\x1B[31m (bendZoneCenter)"),
              std::string::npos)
        << text;
    // A file read from standard input is named as such, not as '-'.
    CheckedFile piped = checkFile(path);
    // The path is overwritten after reading, so the naming can be tested without feeding a real
    // standard input.
    piped.path = "-";
    std::ostringstream values;
    printValues(values, piped);
    EXPECT_EQ(values.str().rfind("What the plug-in holds from standard input:\n", 0), 0u) << values.str();
}

// Compares the single pass over sorted ages with the plug-in's own look-up on random tables,
// including ones whose ages repeat or run backwards.
TEST_F(CheckTest, TableLookUpInOnePassEqualsThePluginsLookUp)
{
    // A fixed seed makes a failure come back on the next run; the message below names the round.
    std::mt19937 random(14);
    std::uniform_real_distribution<float> x(-5.0f, 25.0f);
    std::uniform_int_distribution<int> size(1, 12);
    // In every third round the first age is copied to the pairs after it, so the whole table sits
    // at one age. The other rounds use whole numbers in random order, where repeats come by
    // chance.
    for (int round = 0; round < 200; ++round) {
        Pemloparameter table;
        const int n = size(random);
        for (int i = 0; i < n; ++i) {
            // Some ages repeat and some run backwards, as in a careless file.
            const float age = i > 0 && round % 3 == 0 ? table.points.back().x : std::round(x(random));
            table.points.push_back(couple{age, x(random)});
        }
        std::vector<double> ages;
        // The factor stretches the range from -5 to 25 into -6 to 30, so ages before the first and
        // after the last stored age are asked for too.
        for (int i = 0; i < 60; ++i) ages.push_back(x(random) * 1.2);
        // The stored ages themselves are added because an exact hit on a pair is where two
        // look-ups most easily differ.
        for (const couple& c : table.points) ages.push_back(c.x);
        // lookUpAscending walks the table once, so it needs its ages in rising order.
        std::sort(ages.begin(), ages.end());
        const std::vector<double> walked = lookUpAscending(table, ages);
        ASSERT_EQ(walked.size(), ages.size());
        for (std::size_t i = 0; i < ages.size(); ++i) {
            // The plug-in's look-up takes a float, so the age is narrowed first, and the walked
            // result is narrowed before the bits are compared.
            const float expected = table.getValue(static_cast<float>(ages[i]));
            EXPECT_EQ(bits(static_cast<float>(walked[i])), bits(expected))
                << "round " << round << " age " << ages[i];
        }
    }
}

// Draws the same leaf leaning to either side and checks that the two are mirror images and that
// the far part hangs down.
TEST_F(CheckTest, MidribBendsTowardTheGroundAsTheHostGrowsIt)
{
    // A leaf bent by 300 degrees in all: the host's turns stop at the downward
    // vertical, where a plain sum of the angles would curl the leaf upward again.
    const CheckedFile file = checkText("bent", exampleWith(5, 8, {"bend_angle 1", "0 300"}));
    // The pointer is followed without a test, which relies on the text being one that reads well.
    const model::Parameters& plugin = *file.plugin;
    // 40 degrees in radians, about 0.698; the sign chooses the side to which the leaf leans.
    const double insertion = 40.0 * 3.14159265358979323846 / 180.0;
    const auto right = midribPoints(plugin, 60.0f, insertion);
    const auto left = midribPoints(plugin, 60.0f, -insertion);
    // 501 points bound 500 elements. The sizes are asserted because both lists are indexed by one
    // counter below.
    ASSERT_EQ(right.size(), 501u);
    ASSERT_EQ(left.size(), right.size());
    for (std::size_t i = 0; i < right.size(); ++i) {
        EXPECT_NEAR(left[i].first, -right[i].first, 1e-5) << i;  // a base leaning to -x bends to -x
        EXPECT_NEAR(left[i].second, right[i].second, 1e-5) << i;
    }
    // Past the bending zone the leaf hangs: every element points straight down.
    const std::size_t n = right.size();
    // Takes the last 100 elements, each as the step from the point before it.
    for (std::size_t i = n - 100; i < n; ++i) {
        const double dx = right[i].first - right[i - 1].first;
        const double dz = right[i].second - right[i - 1].second;
        // The vertical part divided by the length is -1 for a step straight down, whatever the
        // element's length.
        EXPECT_NEAR(dz / std::hypot(dx, dz), -1.0, 1e-3) << i;
    }
}

// ---------------------------------------------------------------- plot and program

TEST_F(CheckTest, PlotIsWellFormedSvgAlsoWhenLawsFail)
{
    // CMake leaves a value ending in NOTFOUND when it finds no program, so both that and an empty
    // setting count as xmllint missing.
    if (std::string(PEMLO_XMLLINT).empty() ||
        std::string(PEMLO_XMLLINT).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "xmllint is not installed";
    }
    struct Case {
        const char* name;
        std::string text;
        // Left empty, the list stands for the default ages of the plug-in at hand.
        std::vector<float> ages;
    };
    // The count in the first line must equal the number of pairs the loop adds; otherwise the
    // reader would take the following entries for pairs or pairs for entries.
    std::vector<std::string> longTable = {"bend_angle 2000"};
    for (int i = 0; i < 2000; ++i) longTable.push_back(std::to_string(i) + " " + std::to_string(i % 90));
    // Beyond the plain example, the cases aim at drawings with something missing: empty tables, an
    // empty leaf range, an age past the stored ones, and a label that is markup itself.
    const Case cases[] = {
        {"example, default ages", exampleHead(27), {}},
        {"a table too long to mark pair by pair", exampleWith(5, 8, longTable), {}},
        {"example, one age beyond the tables", exampleHead(27), {500.0f}},
        {"empty leaf tables and a label with <&>",
         exampleWith(5, 14, {"<&> 0", "zone_length 0", "torsion_angle 0"}),
         {0.0f, 10.0f}},
        {"empty leaf range", exampleWithLine(2, "leaf_min 4"), {}},
    };
    for (const Case& c : cases) {
        // A name with markup, a control byte and a byte that is no UTF-8.
        const CheckedFile file = checkFile(write("plot & <file>\x01\xff.param", c.text));
        // The picture is written to a file because xmllint is run as a program of its own on it.
        const std::string svgPath =
            write("plot.svg", plotSvg(file, c.ages.empty() ? defaultPlotAges(*file.plugin) : c.ages));
        // xmllint parses the file and, with --noout, prints no copy; status 0 means that the XML
        // is well formed.
        EXPECT_EQ(runStatus(std::string(PEMLO_XMLLINT) + " --noout '" + svgPath + "'"), 0) << c.name;
    }
}

// First a plot written as it should be, then targets that must be refused, and at the end a look
// at whether the refusals left things as they were.
TEST_F(CheckTest, PlotIsWrittenWholeUnderItsNameAndNeverOverTheInput)
{
    const std::string input = write("plant.param", exampleHead(27));
    const std::string target = (dir / "plant.svg").string();
    // writePlotFile returns an empty string on success and the problem's text otherwise.
    EXPECT_EQ(writePlotFile(target, input, "<svg/>"), "");
    std::ifstream written(target);
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function instead of a string.
    std::string content((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "<svg/>");
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir)) names.push_back(item.path().filename().string());
    // A folder is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plant.param", "plant.svg"}));

    struct Case {
        const char* name;
        std::string target;
        const char* says;
    };
    // These are made after the listing above, which expects just two names. The folder "sub" has
    // to exist for the path "sub/../plant.param" to lead back to the input.
    fs::create_directories(dir / "sub");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe", dir / "pipe-link.svg");
    // The input is tried under its own path and under another spelling, so comparing the two
    // strings would not be enough to recognise it.
    const Case refused[] = {
        {"a pipe", (dir / "pipe").string(), "not a regular file"},
        {"a link to a pipe, as /dev/stdout is", (dir / "pipe-link.svg").string(), "not a regular file"},
        {"the input itself", input, "it is the input file"},
        {"the input by another path", (dir / "sub" / ".." / "plant.param").string(), "it is the input file"},
        {"a folder that is not there", (dir / "no" / "plot.svg").string(), "cannot write the plot"},
    };
    for (const Case& c : refused) {
        const std::string problem = writePlotFile(c.target, input, "<svg/>");
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.name << ": " << problem;
    }
    // From here on the refusals are checked for side effects: the input keeps its text, the
    // missing folder is not created, and the pipe and the link to it are still what they were.
    EXPECT_EQ(checkFile(input).text, exampleHead(27));
    EXPECT_FALSE(fs::exists(dir / "no"));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
    EXPECT_TRUE(fs::is_symlink(dir / "pipe-link.svg"));
}

// Runs the real program. Status 0 means no errors, 1 means errors in the file or, with --strict,
// warnings, and 2 means a command that could not be carried out as given.
TEST_F(CheckTest, ExitStatusTellsCleanFileErrorsAndBadUsage)
{
    const std::string program = PEMLO_CHECK_PROGRAM;
    // Ten lines end inside the zone_length table, which is an error.
    const std::string broken = write("broken.param", exampleHead(10));
    const std::string svg = (dir / "out.svg").string();
    // A share of 1.25 gives a warning and no error, so its status depends on --strict.
    const std::string warned = write("warned.param", exampleWithLine(4, "zone_share 1.25"));
    // With leaf_max at 3 this range covers 2 to 3. Whether that is a warning depends on the plant,
    // so it is combined with the plant files below.
    const std::string overTillers = write("over-tillers.param", exampleWithLine(2, "leaf_min 2"));
    const std::string noTillers = write("no-tillers.json", R"({"tillers": {"count": 0}})");
    const std::string tillers = write("tillers.json", R"({"tillers": {"count": 2}})");
    // The count is a word where a number belongs, so the plant file itself must be refused with
    // status 2.
    const std::string badPlant = write("bad.json", R"({"tillers": {"count": "three"}})");
    struct Case {
        const char* name;
        std::string arguments;
        int status;
    };
    // The broken file serves as plot target and as input in one case and is checked again under
    // --strict later, which works because the refused plot leaves it alone. The last case asks for
    // the file and the plant from the same standard input, which can be read just once.
    const Case cases[] = {
        {"example", "'" + examplePath + "'", 0},
        {"example as JSON with a plot", "--json --plot '" + svg + "' --age 10 --age 30 '" + examplePath + "'",
         0},
        {"age just before the file", "--age 10 '" + examplePath + "'", 0},
        {"file with an error", "'" + broken + "'", 1},
        {"missing file", "'" + (dir / "absent").string() + "'", 1},
        {"no file named", "", 2},
        {"age that is no number", "--age ten '" + examplePath + "'", 2},
        {"unknown option", "--colour '" + examplePath + "'", 2},
        {"template", "--template", 0},
        {"midrib leaning the other way", "--plot '" + svg + "' --insertion -30 '" + examplePath + "'", 0},
        {"insertion that is no number", "--insertion nan '" + examplePath + "'", 2},
        {"plot over the file checked", "--plot '" + broken + "' '" + broken + "'", 2},
        {"plot that cannot be written",
         "--plot '" + (dir / "no" / "such" / "dir.svg").string() + "' '" + examplePath + "'", 2},
        {"warnings only", "'" + warned + "'", 0},
        {"warnings only, strict", "--strict '" + warned + "'", 1},
        {"example, strict", "--strict '" + examplePath + "'", 0},
        {"errors, strict", "--strict '" + broken + "'", 1},
        {"leaf range over the demo plant's tillers, strict", "--strict '" + overTillers + "'", 1},
        {"the same for a plant without tillers", "--strict --plant '" + noTillers + "' '" + overTillers + "'",
         0},
        {"the same for a plant with them", "--strict --plant '" + tillers + "' '" + overTillers + "'", 1},
        {"plant file not there", "--plant '" + (dir / "absent.json").string() + "' '" + examplePath + "'", 2},
        {"plant file that is no plant", "--plant '" + badPlant + "' '" + examplePath + "'", 2},
        {"file and plant both from standard input", "--plant - - < '" + examplePath + "'", 2},
    };
    // EXPECT lets the remaining commands run after a wrong status, and the case's name tells which
    // one it was.
    for (const Case& c : cases) EXPECT_EQ(runStatus(program + " " + c.arguments), c.status) << c.name;
    // The status alone would not show that --plot wrote something, so the picture itself is looked
    // for.
    EXPECT_TRUE(fs::exists(svg));
}

}  // namespace
