// The plant's units: read from the plant file, refused with their line when unknown, and stated by every
// output of pemlo-grow, the glTF scaled to metres as a 3D reader sees it.
#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "plant/PlantDescription.h"
#include "tests/grow/GrowRun.h"

namespace {

using growtest::freshFolder;
using growtest::quoted;
using growtest::readFile;
using growtest::runCommand;
using growtest::runGrow;
using growtest::fs::path;
using Json = nlohmann::json;

// Replaces whatever the file held, so a loop can reuse one name. The stream is a temporary that
// closes at the end of its statement, so the text is on disk before the returned path is read.
path writeText(const path& file, const std::string& text)
{
    std::ofstream(file) << text;
    return file;
}

TEST(PlantUnits, ReadFromThePlantFileAndWrittenBackOnlyWhenNamed)
{
    // An empty length or time stands for a unit the file does not name; metres is then 0.0, which
    // is what metresPerLength() gives without a length unit.
    struct Case {
        const char* file;
        const char* length;
        const char* time;
        double metres;
    };
    const Case cases[] = {
        {"{}", "", "", 0.0},
        {R"({"units": {"length": "cm", "time": "day"}})", "cm", "day", 0.01},
        {R"({"units": {"length": "m", "time": "degree-day"}})", "m", "degree-day", 1.0},
        {R"({"units": {"length": "mm"}})", "mm", "", 0.001},
        {R"({"units": {"length": "in"}})", "in", "", 0.0254},
        {R"({"units": {"time": "hour"}})", "", "hour", 0.0},
        {R"({"units": {}})", "", "", 0.0},
    };
    const path dir = freshFolder("units-read");
    for (const Case& c : cases) {
        const plant::PlantDescription p =
            plant::readPlantFile(writeText(dir / "plant.json", c.file).string());
        EXPECT_EQ(p.units.length, c.length) << c.file;
        EXPECT_EQ(p.units.time, c.time) << c.file;
        // Compared exactly: the factor has to be the very double the literal gives, with no
        // rounding left from a calculation.
        EXPECT_EQ(p.units.metresPerLength(), c.metres) << c.file;
        // The numbers are the file's, in whatever unit it names.
        EXPECT_EQ(p.plantSpacing, plant::PlantDescription().plantSpacing) << c.file;

        const std::string text = plant::plantFileText(p);
        // The key must appear exactly when at least one unit is named: the "mm" case has no time
        // and still writes it, while an empty "units" object is dropped on the way back.
        EXPECT_EQ(text.find("\"units\"") != std::string::npos, *c.length != '\0' || *c.time != '\0')
            << c.file << "\n"
            << text;
        // Reading the written text back closes the round trip; a unit written under a wrong key or
        // spelling would show here even though the search above passed.
        const plant::PlantDescription again =
            plant::readPlantFile(writeText(dir / "again.json", text).string());
        EXPECT_EQ(again.units.length, p.units.length) << text;
        EXPECT_EQ(again.units.time, p.units.time) << text;
    }
}

TEST(PlantUnits, AnUnknownUnitIsRefusedNamingItsLine)
{
    struct Case {
        const char* name;
        const char* file;
        // Fragments that must each occur somewhere in the error text; neither their order nor the
        // words between them are checked.
        std::vector<std::string> message;
    };
    const Case cases[] = {
        {"an unknown length unit",
         "{\n  \"plastochron\": 4,\n  \"units\": {\n    \"time\": \"day\",\n    \"length\": \"furlong\"\n  "
         "}\n}\n",
         {"plant.json', line 5: ", "\"units.length\" must name a length unit", "mm, cm, dm, m, in, ft",
          "\"furlong\""}},
        {"an unknown time unit",
         "{\"units\":\n {\"time\": \"days\"}}",
         {"line 2: ", "\"units.time\" must name a time unit", "day", "degree-day", "\"days\""}},
        {"a unit that is no word",
         "{\"units\": {\"length\": 0.01}}",
         {"line 1: ", "\"units.length\"", "0.01"}},
        {"a unit key mistyped", "{\"units\": {\"lenght\": \"cm\"}}", {"unknown key \"units.lenght\""}},
        {"units that are no object", "{\"units\": \"cm\"}", {"key \"units\" must be an object", "\"cm\""}},
        {"a length unit in another case", "{\"units\": {\"length\": \"CM\"}}", {"\"CM\""}},
    };
    const path dir = freshFolder("units-refused");
    for (const Case& c : cases) {
        const path file = writeText(dir / "plant.json", c.file);
        try {
            plant::readPlantFile(file.string());
            // Reached only when the read throws nothing. It records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const plant::PlantFileError& e) {
            for (const std::string& part : c.message)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                    << c.name << ": '" << part << "' not in: " << e.what();
        }
    }
    // A description made in code (Python's dict, flags) is checked the same way.
    plant::PlantDescription p;
    p.units.length = "furlong";
    EXPECT_THROW(plant::checkPlantDescription(p, "here"), plant::PlantFileError);
}

TEST(PlantUnits, LengthsAreasAndDensitiesInMetres)
{
    plant::Units cm;
    cm.length = "cm";
    // The factor 0.01 applies once to a length, 250 * 0.01 = 2.5, twice to an area, 1600 * 0.01 *
    // 0.01 = 0.16, and inverted to a density, 0.005 / 0.01 = 0.5. Since 0.01 has no exact binary
    // form, these comparisons allow a few last-place steps.
    EXPECT_DOUBLE_EQ(cm.toMetres(250.0), 2.5);
    EXPECT_DOUBLE_EQ(cm.toSquareMetres(1600.0), 0.16);  // the default spacing's ground per plant
    EXPECT_DOUBLE_EQ(cm.toPerMetre(0.005), 0.5);        // leaf area per volume
    EXPECT_EQ(cm.lengthLabel(), "cm");
    // Only the length was set, so the time label falls back to its general wording: the two units
    // are independent.
    EXPECT_EQ(cm.timeLabel(), "time unit");
    EXPECT_EQ(cm.areaLabel(), "m²");

    // Without a length unit the conversions must hand back their argument unchanged, although
    // metresPerLength() is 0.0 in that state: multiplying by it blindly would turn every length
    // into zero.
    const plant::Units none;
    EXPECT_EQ(none.toMetres(250.0), 250.0);
    EXPECT_EQ(none.toSquareMetres(1600.0), 1600.0);
    EXPECT_EQ(none.toPerMetre(0.005), 0.005);
    EXPECT_EQ(none.lengthLabel(), "length unit");
    EXPECT_EQ(none.areaLabel(), "length unit squared");
}

// The scene's largest corner as assimp places it: its vertices exported with
// every node's transform applied (-ptv), in the reader's own coordinates (y up).
// (`assimp info`'s own corners apply a parent's scale after its children's
// translations, so they are not used.)
std::array<double, 3> assimpMaximum(const path& file, const path& dir)
{
    // Named after the run's folder, giving cm-placed.obj and none-placed.obj, so two calls that
    // share a working folder do not overwrite each other's export.
    const path obj = dir / (file.parent_path().filename().string() + "-placed.obj");
    const growtest::RunResult r = runCommand(
        quoted(PEMLO_ASSIMP) + " export " + quoted(file.string()) + " " + quoted(obj.string()) + " -ptv",
        dir);
    // A fatal assertion cannot be used in a function that returns a value, so a failed export is
    // recorded here and the function goes on.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Starting below every finite number lets plants with negative coordinates give a true
    // maximum. If no vertex is read the values stay at minus infinity, which the caller's height
    // check rejects.
    std::array<double, 3> hi = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    std::istringstream lines(readFile(obj));
    for (std::string line; std::getline(lines, line);) {
        // The space after the v matters: it keeps out the "vn" and "vt" lines, whose normals and
        // texture coordinates are not positions.
        if (line.rfind("v ", 0) != 0) continue;
        std::istringstream v(line.substr(2));
        for (double& h : hi) {
            double x = 0.0;
            v >> x;
            h = std::max(h, x);
        }
    }
    return hi;
}

// One run of the plant in centimetres and days and the same plant without units.
class GrowUnits : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests share two runs and must treat
    // these outputs as read-only. The exit statuses are not checked here; a test that reads the
    // files asserts them first.
    static void SetUpTestSuite()
    {
        dir = new path(freshFolder("units-outputs"));
        const path cm = writeText(*dir / "cm.json", R"({"units": {"length": "cm", "time": "day"}})");
        // Both runs get the same options, so apart from the output folder only the plant file
        // separates them. The two times also fix how many scale bars the picture test expects.
        const std::vector<std::string> common = {"--time",   "35", "--time",    "70",
                                                 "--plants", "4",  "--formats", "gltf,ply,csv,summary,svg"};
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--plant", cm.string(), "--out", (*dir / "cm").string()});
        named = new growtest::RunResult(runGrow(args, *dir));
        args = common;
        args.insert(args.end(), {"--out", (*dir / "none").string()});
        unnamed = new growtest::RunResult(runGrow(args, *dir));
    }
    // Frees the objects only; the folder and its files stay on disk.
    static void TearDownTestSuite()
    {
        delete named;
        delete unnamed;
        delete dir;
    }
    static std::string file(const char* run, const char* name) { return readFile(*dir / run / name); }
    // Takes the last entry of "nodes" as the root, so these tests depend on the writer putting the
    // root after the nodes below it.
    static Json rootNode(const char* run) { return Json::parse(file(run, "plant.gltf"))["nodes"].back(); }

    static path* dir;
    static growtest::RunResult* named;
    static growtest::RunResult* unnamed;
};
path* GrowUnits::dir = nullptr;
growtest::RunResult* GrowUnits::named = nullptr;
growtest::RunResult* GrowUnits::unnamed = nullptr;

TEST_F(GrowUnits, TheGltfIsScaledToMetresWithItsUnitsInTheExtras)
{
    // Fatal, because after a failed run the outputs may be absent and parsing them would bury the
    // run's own error text.
    ASSERT_EQ(named->status, 0) << named->err;
    ASSERT_EQ(unnamed->status, 0) << unnamed->err;
    const Json root = rootNode("cm");
    EXPECT_EQ(root["scale"], Json::array({0.01, 0.01, 0.01}));
    EXPECT_EQ(root["extras"]["length_unit"], "cm");
    EXPECT_EQ(root["extras"]["metres_per_length_unit"], 0.01);
    EXPECT_EQ(root["extras"]["time_unit"], "day");
    const Json plain = rootNode("none");
    // An absent scale means 1 in glTF, so a plant without units keeps its raw coordinates.
    EXPECT_FALSE(plain.contains("scale")) << plain;
    // Whole-object equality: without units the extras hold the parameter file and no other key,
    // not even a null one. Its value comes from the other run, so both runs must also write the
    // same one.
    EXPECT_EQ(plain["extras"], Json({{"parameter_file", root["extras"]["parameter_file"]}}));

    // The vertices are the plant's own numbers either way.
    const Json cmGltf = Json::parse(file("cm", "plant.gltf"));
    const Json plainGltf = Json::parse(file("none", "plant.gltf"));
    // Accessors carry the counts, types and bounds of the data. Equal ones show that the scale
    // sits in the node alone; scaling the vertices as well would apply it twice.
    EXPECT_EQ(cmGltf["accessors"], plainGltf["accessors"]);

    // A reader of its own sees the plant at a hundredth of its size in length units: in metres.
    const std::array<double, 3> inMetres = assimpMaximum(*dir / "cm" / "plant.gltf", *dir);
    const std::array<double, 3> inUnits = assimpMaximum(*dir / "none" / "plant.gltf", *dir);
    for (int c = 0; c < 3; ++c) {
        // The slack covers decimal rounding in the exported text and grows with size: a corner at
        // 100 units should come out at 1 m, give or take 0.001001.
        EXPECT_NEAR(inMetres[c], 0.01 * inUnits[c], 1e-5 * std::abs(inUnits[c]) + 1e-6)
            << "coordinate " << c << " (y up: the height)";
    }
    // Keeps the comparison above from passing on an empty or flat scene, where zero times anything
    // agrees.
    EXPECT_GT(inUnits[1], 10.0) << "the default plant stands more than 10 units tall";
}

TEST_F(GrowUnits, TheTablePlyAndSummaryNameTheUnits)
{
    ASSERT_EQ(named->status, 0) << named->err;
    ASSERT_EQ(unnamed->status, 0) << unnamed->err;
    const std::string header = file("cm", "elements.csv").substr(0, file("cm", "elements.csv").find('\n'));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The closing comma makes main_x a whole column name, which takes no unit suffix in either
    // run.
    EXPECT_EQ(header.rfind("time_day,plant,axis,parent,kind,kind_name,rank,element,category,axis_age_day,"
                           "internode_age_day,length_cm,diameter_cm,x_cm,y_cm,z_cm,main_x,",
                           0),
              0u)
        << header;
    const std::string plainHeader = file("none", "elements.csv").substr(0, header.size());
    EXPECT_EQ(plainHeader.rfind("time,plant,axis,parent,kind,kind_name,rank,element,category,axis_age,"
                                "internode_age,length,diameter,x,y,z,main_x,",
                                0),
              0u)
        << plainHeader;

    const std::string ply = file("cm", "plant.ply");
    const std::string plyHeader = ply.substr(0, ply.find("end_header"));
    EXPECT_NE(plyHeader.find("comment units: length cm (0.01 m), time day\n"), std::string::npos)
        << plyHeader;
    EXPECT_NE(plyHeader.find("one-sided area in cm squared\n"), std::string::npos) << plyHeader;
    const std::string plainPly = file("none", "plant.ply");
    const std::string plainPlyHeader = plainPly.substr(0, plainPly.find("end_header"));
    // Without units the line is left out altogether, while the area comment stays and falls back
    // to general words.
    EXPECT_EQ(plainPlyHeader.find("comment units"), std::string::npos) << plainPlyHeader;
    EXPECT_NE(plainPlyHeader.find("in the length unit squared\n"), std::string::npos) << plainPlyHeader;
    // The mesh itself is the same bytes.
    EXPECT_EQ(ply.substr(ply.find("end_header")), plainPly.substr(plainPly.find("end_header")));

    EXPECT_EQ(Json::parse(file("cm", "summary.json"))["units"],
              Json({{"length", "cm"}, {"metres_per_length_unit", 0.01}, {"time", "day"}}));
    // Unlike the glTF extras, the summary keeps its keys and sets them to null, so a reader finds
    // the same fields in every summary.
    EXPECT_EQ(Json::parse(file("none", "summary.json"))["units"],
              Json({{"length", nullptr}, {"metres_per_length_unit", nullptr}, {"time", nullptr}}));
    // Both searches agree only if the first "units:" starts a line: with the newline at 80 they
    // give 81 and 80 + 1. A missing line gives npos against npos + 1, which wraps to 0, so it
    // fails; a line at the very start of the output gives 0 on both sides and passes.
    EXPECT_EQ(named->out.find("units: length cm (0.01 m), time day\n"), named->out.find("\nunits:") + 1)
        << named->out;
    EXPECT_EQ(unnamed->out.find("units:"), std::string::npos) << unnamed->out;
}

TEST_F(GrowUnits, ThePicturesScaleBarsSayTheUnit)
{
    ASSERT_EQ(named->status, 0) << named->err;
    // Group 2 is the unit. The pattern accepts the wording of either run on purpose, so a bar with
    // the other run's unit is still found and then fails the prefix check below.
    const std::regex bar(R"(>\d+(\.\d+)? (cm|length units?)</text>)");
    for (const auto& [run, unit] : {std::pair{"cm", "cm"}, std::pair{"none", "length unit"}}) {
        const std::string svg = file(run, "plant.svg");
        int bars = 0;
        for (auto m = std::sregex_iterator(svg.begin(), svg.end(), bar); m != std::sregex_iterator(); ++m) {
            // A prefix match, so that "length unit" also accepts the plural "length units".
            EXPECT_EQ((*m)[2].str().rfind(unit, 0), 0u) << run << ": " << (*m)[0];
            ++bars;
        }
        EXPECT_EQ(bars, 4) << run << ": a side and a top view at each of two times";
    }
}

TEST_F(GrowUnits, AnUnknownUnitStopsTheRunNamingTheLine)
{
    const path bad = writeText(*dir / "bad.json", "{\n  \"units\": {\"length\": \"cubit\"}\n}\n");
    const growtest::RunResult r = runGrow({"--plant", bad.string(), "--out", (*dir / "bad").string()}, *dir);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("bad.json', line 2: key \"units.length\" must name a length unit"),
              std::string::npos)
        << r.err;
    // The folder itself must be absent, so the plant file has to be read and checked before the
    // output folder is created.
    EXPECT_FALSE(growtest::fs::exists(*dir / "bad")) << "nothing is written for a plant it cannot use";
}

}  // namespace
