// Tests of pemlo-check: one small file per finding, the printed values against StartPlugin, the plot, the exit status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>  // std::system, std::strtof
#include <cstring>  // std::memcpy
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>  // WEXITSTATUS
#include <vector>

#include <nlohmann/json.hpp>

#include "plugin/ParameterFile.h"
#include "plugin/Pemlo.h"
#include "tests/support/ScratchFolderTest.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/Findings.h"
#include "tools/check/JsonReport.h"
#include "tools/check/Plot.h"
#include "tools/check/TextReport.h"

namespace {

namespace fs = std::filesystem;

const std::string examplePath = std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param";

std::vector<std::string> exampleLines()
{
    std::ifstream in(examplePath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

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
    lines.erase(lines.begin() + (first - 1), lines.begin() + last);
    lines.insert(lines.begin() + (first - 1), with.begin(), with.end());
    return joined(lines);
}

std::string exampleWithLine(int line, const std::string& text) { return exampleWith(line, line, {text}); }

// The example's first `count` lines, then `more`.
std::string exampleHead(int count, const std::vector<std::string>& more = {})
{
    std::vector<std::string> lines = exampleLines();
    lines.resize(count);
    lines.insert(lines.end(), more.begin(), more.end());
    return joined(lines);
}

std::uint32_t bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

int runStatus(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CheckTest : public ScratchFolderTest {};

// ---------------------------------------------------------------- findings

TEST_F(CheckTest, EachSuspiciousFileGivesItsOneFindingWithLevelEntryAndLine)
{
    using L = FindingLevel;
    struct Case {
        const char* name;
        std::string text;  // empty: the file is not there
        FindingLevel level;
        int entry;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"missing file", "", L::error, 0, 0, "cannot be opened"},
        {"ends inside a table", exampleHead(10), L::error, 6, 10, "ends inside entry 6 (bendZoneLength), after 1 of its 2 pairs"},
        {"ends before an entry", exampleHead(14), L::error, 8, 14, "ends before entry 8"},
        {"word for a number", exampleWithLine(3, "zone_center abc"), L::error, 3, 3, "the word 'abc' stands where the value"},
        // "0.4x" reads as 0.4 and the label "x": the word lies a line below that label.
        {"word a line below its label", exampleWith(3, 3, {"zone_center", "0.4x"}), L::error, 4, 5,
         "the word 'zone_share' stands where the value of bendZoneShare"},
        {"word in a pair", exampleWithLine(7, "20 forty-five"), L::error, 5, 7, "value of pair 2"},
        {"count beyond 32 bits", exampleWithLine(9, "zone_length 4294967296"), L::error, 6, 9, "beyond its range"},
        {"bendZoneLength empty", exampleWith(9, 11, {"zone_length 0"}), L::error, 6, 9,
         "every leaf element keeps its frame"},
        {"bendAngle empty", exampleWith(5, 8, {"bend_angle 0"}), L::error, 5, 5,
         "past the bending zone start keep their frame"},
        {"torsionAngle empty", exampleWith(12, 14, {"torsion_angle -2"}), L::error, 7, 12,
         "past the torsion start keep their frame"},
        {"tillerAngle empty", exampleWith(19, 21, {"tiller_angle 0"}), L::error, 12, 19, "query 78"},
        {"tillerValue empty", exampleWith(22, 23, {"tiller_value 0"}), L::error, 13, 22, "query 79"},
        // With no tiller category the empty tiller tables are never consulted: only the range is reported.
        {"empty tiller range", exampleWith(17, 23, {"tiller_max 1", "tiller_min 2", "tiller_angle 0", "tiller_value 0"}),
         L::error, 11, 18, "no category is a tiller"},
        {"empty leaf range", exampleWithLine(2, "leaf_min 4"), L::error, 2, 2, "no category is a leaf"},
        {"ages out of order", exampleWith(6, 8, {"0 0", "60 90", "20 45"}), L::warning, 5, 8,
         "every age above 60 gets the value of the last stored pair, 45 degrees"},
        {"repeated age", exampleWith(10, 11, {"0 0.2", "0 0.5"}), L::warning, 6, 11, "steps there from 0.2"},
        {"label reads as a number", exampleWithLine(4, "7 0.7"), L::warning, 4, 4, "probably shifted"},
        {"text after the last entry", exampleHead(27, {"", "comment here"}), L::warning, 0, 29, "'comment'"},
        {"label without its value", exampleHead(23, {"shrink_start"}), L::warning, 14, 24, "keep their defaults"},
        {"share above 1", exampleWithLine(4, "zone_share 1.25"), L::warning, 4, 4, "outside 0 to 1"},
        {"share below 0", exampleWithLine(4, "zone_share -0.5"), L::warning, 4, 4, "outside 0 to 1"},
        {"zone past the tip", exampleWithLine(11, "60 1.5"), L::warning, 6, 11, "past the tip at age 60"},
        {"peak before start", exampleWithLine(16, "torsion_peak 0.05"), L::warning, 9, 16, "twists by only 0.947"},
        {"start at the tip", exampleWithLine(15, "torsion_start 1"), L::warning, 8, 15, "no leaf element twists"},
        {"diameter ratio 0", exampleWithLine(26, "diam_ratio 0"), L::warning, 16, 26, "0 or below"},
        {"length ratio above 1", exampleWithLine(27, "length_ratio 1.2"), L::warning, 17, 27, "grow"},
        {"zero duration", exampleWithLine(25, "shrink_duration 0"), L::warning, 15, 25, "no ramp"},
        {"duration left out", exampleHead(24), L::warning, 14, 24, "left out"},
        {"overlapping ranges", exampleWith(17, 18, {"tiller_max 4", "tiller_min 3"}), L::note, 11, 18,
         "categories 3 to 3 are both"},
        {"more than a full turn", exampleWithLine(14, "60 400"), L::note, 7, 14, "400 degrees at age 60"},
    };
    for (const Case& c : cases) {
        const std::string path = c.text.empty() ? (dir / "absent.param").string() : write("case.param", c.text);
        const CheckedFile file = checkFile(path);
        const std::vector<Finding> findings = findProblems(file);
        std::ostringstream printed;
        printFindings(printed, file, findings);
        ASSERT_EQ(findings.size(), 1u) << c.name << "\n" << printed.str();
        const Finding& f = findings[0];
        EXPECT_EQ(f.level, c.level) << c.name;
        EXPECT_EQ(f.entry, c.entry) << c.name;
        EXPECT_EQ(f.line, c.line) << c.name;
        EXPECT_NE(f.message.find(c.says), std::string::npos) << c.name << "\n" << printed.str();
    }
}

TEST_F(CheckTest, FindingLineNamesLevelEntryLabelAndLine)
{
    const std::string path = write("shifted.param", exampleWithLine(4, "zone_share 1.25"));
    const CheckedFile file = checkFile(path);
    std::ostringstream printed;
    printFindings(printed, file, findProblems(file));
    EXPECT_EQ(printed.str(), path + ":4: warning: entry 4 (bendZoneShare, label 'zone_share'): bendZoneShare 1.25 "
                                    "lies outside 0 to 1: the stretch beyond the zone bends backwards, by "
                                    "(bendZoneShare - 1) of bendAngle\n0 errors, 1 warning, 0 notes\n");
}

TEST_F(CheckTest, ExampleFileGivesNoErrorAndNoWarning)
{
    const CheckedFile file = checkFile(examplePath);
    const std::vector<Finding> findings = findProblems(file);
    EXPECT_EQ(countLevel(findings, FindingLevel::error), 0);
    EXPECT_EQ(countLevel(findings, FindingLevel::warning), 0);
}

// ---------------------------------------------------------------- printed values

// The text report parsed back: a field's tokens after its name, a table's rows.
struct PrintedValues {
    std::vector<std::vector<std::string>> lines;

    const std::vector<std::string>& line(const std::string& name) const
    {
        for (const auto& tokens : lines) {
            if (!tokens.empty() && tokens[0] == name) return tokens;
        }
        static const std::vector<std::string> none;
        return none;
    }

    std::vector<std::vector<std::string>> rows(const std::string& table) const
    {
        std::vector<std::vector<std::string>> out;
        bool inside = false;
        for (const auto& tokens : lines) {
            if (tokens.empty()) continue;
            if (tokens[0] == "row") {
                if (inside) out.emplace_back(tokens.begin() + 1, tokens.end());
            } else {
                inside = tokens[0] == table;
            }
        }
        return out;
    }
};

PrintedValues parsePrinted(const std::string& text)
{
    PrintedValues printed;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        if (line.rfind("      ", 0) == 0) tokens.push_back("row");
        for (std::string w; words >> w;) tokens.push_back(w);
        printed.lines.push_back(tokens);
    }
    return printed;
}

float parsedFloat(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

void expectSameTable(const PrintedValues& printed, const nlohmann::ordered_json& json, const char* name,
                     const Pemloparameter& table, bool angle, const std::string& file)
{
    const auto rows = printed.rows(name);
    ASSERT_EQ(rows.size(), table.points.size()) << file << " " << name;
    ASSERT_EQ(json.size(), table.points.size()) << file << " " << name;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const couple& c = table.points[i];
        ASSERT_EQ(rows[i].size(), angle ? 3u : 2u) << file << " " << name;
        EXPECT_EQ(bits(parsedFloat(rows[i][0])), bits(c.x)) << file << " " << name << " pair " << i;
        EXPECT_EQ(bits(parsedFloat(rows[i].back())), bits(c.y)) << file << " " << name << " pair " << i;
        EXPECT_EQ(bits(json[i]["age"].get<float>()), bits(c.x)) << file << " " << name << " pair " << i;
        EXPECT_EQ(bits(json[i][angle ? "radians" : "value"].get<float>()), bits(c.y)) << file << " " << name;
        if (angle) {
            // The degrees column converts, as the reader does, to the stored radians.
            const float degrees = parsedFloat(rows[i][1]);
            EXPECT_EQ(bits(static_cast<float>(static_cast<double>(degrees) * 0.017453292519943295)), bits(c.y))
                << file << " " << name << " pair " << i;
        }
    }
}

TEST_F(CheckTest, PrintedAndJsonValuesEqualWhatStartPluginBuilds)
{
    struct Case {
        const char* name;
        std::string text;
        bool shrinkFromFile[4];
    };
    const Case cases[] = {
        {"example", exampleHead(27), {true, true, true, true}},
        {"a table out of order on fewer lines, with a y of 0.15 degrees",
         exampleWith(5, 8, {"bend_angle 3 0 0 60 90", "20 0.15"}), {true, true, true, true}},
        {"optional values left out", exampleHead(25), {true, true, false, false}},
        {"stopped inside a table", exampleHead(7), {false, false, false, false}},
        {"negative categories and a numeric label", exampleWith(1, 2, {"1 -1", "leaf_min -5"}),
         {true, true, true, true}},
    };
    int owner = 0;
    for (const Case& c : cases) {
        const std::string path = write("values.param", c.text);
        const CheckedFile file = checkFile(path);
        std::ostringstream text;
        printValues(text, file);
        const PrintedValues printed = parsePrinted(text.str());
        const nlohmann::ordered_json json = reportAsJson(file, findProblems(file));
        const nlohmann::ordered_json& values = json["values"];
        const std::unique_ptr<PemloPlugin> built(StartPlugin(path, &owner));
        const PemloPlugin& p = *built;

        const auto& leaf = printed.line("leaf");
        ASSERT_GE(leaf.size(), 5u) << c.name;
        EXPECT_EQ(std::stoll(leaf[2]), p.leafMinCategory) << c.name;
        EXPECT_EQ(std::stoll(leaf[4]), p.leafMaxCategory) << c.name;
        EXPECT_EQ(values["leafMinCategory"].get<std::int64_t>(), p.leafMinCategory) << c.name;
        EXPECT_EQ(values["leafMaxCategory"].get<std::int64_t>(), p.leafMaxCategory) << c.name;
        const auto& tiller = printed.line("tiller");
        ASSERT_GE(tiller.size(), 5u) << c.name;
        EXPECT_EQ(std::stoll(tiller[2]), p.tillerMinCategory) << c.name;
        EXPECT_EQ(std::stoll(tiller[4]), p.tillerMaxCategory) << c.name;
        EXPECT_EQ(values["tillerMinCategory"].get<std::int64_t>(), p.tillerMinCategory) << c.name;
        EXPECT_EQ(values["tillerMaxCategory"].get<std::int64_t>(), p.tillerMaxCategory) << c.name;

        const struct {
            const char* name;
            float value;
        } scalars[] = {{"bendZoneCenter", p.bendZoneCenter}, {"bendZoneShare", p.bendZoneShare},
                       {"torsionStart", p.torsionStart},     {"torsionPeak", p.torsionPeak},
                       {"shrinkStart", p.shrinkStart},       {"shrinkDuration", p.shrinkDuration},
                       {"diamShrinkRatio", p.diamShrinkRatio}, {"lengthShrinkRatio", p.lengthShrinkRatio}};
        for (const auto& s : scalars) {
            const auto& tokens = printed.line(s.name);
            ASSERT_GE(tokens.size(), 2u) << c.name << " " << s.name;
            EXPECT_EQ(bits(parsedFloat(tokens[1])), bits(s.value)) << c.name << " " << s.name;
            const nlohmann::ordered_json& v = values[s.name];
            EXPECT_EQ(bits((v.is_object() ? v["value"] : v).get<float>()), bits(s.value)) << c.name << " " << s.name;
        }
        for (int i = 0; i < 4; ++i) {
            const char* name = parameterEntryField(firstOptionalParameterEntry + i);
            const std::string source = c.shrinkFromFile[i] ? "file" : "default";
            EXPECT_EQ(printed.line(name).back(), source) << c.name << " " << name;
            EXPECT_EQ(values[name]["source"], source) << c.name << " " << name;
        }
        expectSameTable(printed, values["bendAngle"], "bendAngle", p.bendAngle, true, c.name);
        expectSameTable(printed, values["bendZoneLength"], "bendZoneLength", p.bendZoneLength, false, c.name);
        expectSameTable(printed, values["torsionAngle"], "torsionAngle", p.torsionAngle, true, c.name);
        expectSameTable(printed, values["tillerAngle"], "tillerAngle", p.tillerAngle, true, c.name);
        expectSameTable(printed, values["tillerValue"], "tillerValue", p.tillerValue, false, c.name);
    }
}

// ---------------------------------------------------------------- plot and program

TEST_F(CheckTest, PlotIsWellFormedSvgAlsoWhenLawsFail)
{
    if (std::string(PEMLO_XMLLINT).empty() || std::string(PEMLO_XMLLINT).find("NOTFOUND") != std::string::npos) {
        GTEST_SKIP() << "xmllint is not installed";
    }
    struct Case {
        const char* name;
        std::string text;
        std::vector<float> ages;
    };
    const Case cases[] = {
        {"example, default ages", exampleHead(27), {}},
        {"example, one age beyond the tables", exampleHead(27), {500.0f}},
        {"empty leaf tables and a label with <&>", exampleWith(5, 14, {"<&> 0", "zone_length 0", "torsion_angle 0"}),
         {0.0f, 10.0f}},
        {"empty leaf range", exampleWithLine(2, "leaf_min 4"), {}},
    };
    for (const Case& c : cases) {
        const CheckedFile file = checkFile(write("plot & <file>.param", c.text));
        const std::string svgPath = write("plot.svg", plotSvg(file, c.ages.empty() ? defaultPlotAges(*file.plugin)
                                                                                     : c.ages));
        EXPECT_EQ(runStatus(std::string(PEMLO_XMLLINT) + " --noout '" + svgPath + "'"), 0) << c.name;
    }
}

TEST_F(CheckTest, ExitStatusTellsCleanFileErrorsAndBadUsage)
{
    const std::string program = PEMLO_CHECK_PROGRAM;
    const std::string broken = write("broken.param", exampleHead(10));
    const std::string svg = (dir / "out.svg").string();
    struct Case {
        const char* name;
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"example", "'" + examplePath + "'", 0},
        {"example as JSON with a plot", "--json --plot '" + svg + "' --age 10 --age 30 '" + examplePath + "'", 0},
        {"age just before the file", "--age 10 '" + examplePath + "'", 0},
        {"file with an error", "'" + broken + "'", 1},
        {"missing file", "'" + (dir / "absent").string() + "'", 1},
        {"no file named", "", 2},
        {"age that is no number", "--age ten '" + examplePath + "'", 2},
        {"unknown option", "--colour '" + examplePath + "'", 2},
        {"plot that cannot be written", "--plot '" + (dir / "no" / "such" / "dir.svg").string() + "' '" + examplePath + "'", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(runStatus(program + " " + c.arguments), c.status) << c.name;
    EXPECT_TRUE(fs::exists(svg));
}

}  // namespace
