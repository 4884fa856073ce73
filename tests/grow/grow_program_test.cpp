// pemlo-grow run as a user runs it: its files read back by real readers, and its refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <tiny_obj_loader.h>

#include "tools/grow/Mesh.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder of its own for each test.
fs::path freshFolder(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("pemlo-grow-test-" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

RunResult runCommand(const std::string& command, const fs::path& dir)
{
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    const int raw = std::system((command + " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
}

RunResult runGrow(const std::vector<std::string>& args, const fs::path& dir)
{
    std::string command = quoted(PEMLO_GROW_PROGRAM);
    for (const std::string& a : args) command += " " + quoted(a);
    return runCommand(command, dir);
}

const std::vector<std::string> outputFiles = {"plant.svg", "plant.gltf", "plant.obj", "plant.mtl", "elements.csv", "plant.html"};

// One default run shared by the reader tests.
class GrowOutputs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new fs::path(freshFolder("outputs"));
        result = new RunResult(runGrow({"--out", (*dir / "out").string()}, *dir));
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*dir);
        delete result;
        delete dir;
    }
    static fs::path out(const std::string& name) { return *dir / "out" / name; }

    static fs::path* dir;
    static RunResult* result;
};

fs::path* GrowOutputs::dir = nullptr;
RunResult* GrowOutputs::result = nullptr;

TEST_F(GrowOutputs, DefaultRunWritesEveryFileAndNothingElse)
{
    ASSERT_EQ(result->status, 0) << result->err;
    std::set<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(*dir / "out")) found.insert(e.path().filename().string());
    EXPECT_EQ(found, std::set<std::string>(outputFiles.begin(), outputFiles.end()));
    EXPECT_NE(result->out.find("loading PemloPlugin module with parameter "), std::string::npos);
    EXPECT_NE(result->out.find("leaf 1 of main stem"), std::string::npos) << result->out;
    EXPECT_NE(result->out.find("picture: "), std::string::npos) << result->out;
}

TEST_F(GrowOutputs, ObjReadsBackWithOneGroupPerTimeAndTheTableCounts)
{
    ASSERT_EQ(result->status, 0) << result->err;
    // What the element table says was grown: elements per axis, per time.
    std::map<std::string, std::size_t> vertices;
    std::map<std::string, std::size_t> triangles;
    std::map<std::pair<std::string, std::string>, std::pair<grow::AxisKind, int>> axes;
    std::istringstream csv(readFile(out("elements.csv")));
    std::string line;
    std::getline(csv, line);
    ASSERT_EQ(line.rfind("time,plant,axis,kind,category,index,", 0), 0u) << line;
    std::size_t rows = 0;
    while (std::getline(csv, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 18u) << line;
        const grow::AxisKind kind = cells[3] == "leaf" ? grow::AxisKind::leaf
                                    : cells[3] == "tiller" ? grow::AxisKind::tiller
                                                           : grow::AxisKind::mainStem;
        auto& axis = axes[{cells[0], cells[1] + "/" + cells[2]}];
        axis = {kind, axis.second + 1};
        ++rows;
    }
    ASSERT_GT(rows, 1000u);
    for (const auto& [key, axis] : axes) {
        vertices[key.first] += grow::meshVertices(axis.first, axis.second);
        triangles[key.first] += grow::meshTriangles(axis.first, axis.second);
    }

    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.mtl_search_path = (*dir / "out").string();
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(out("plant.obj").string(), config)) << reader.Error();
    EXPECT_EQ(reader.Warning(), "");
    const std::vector<tinyobj::shape_t>& shapes = reader.GetShapes();
    ASSERT_EQ(shapes.size(), vertices.size());
    std::size_t allVertices = 0;
    for (const auto& [time, count] : vertices) allVertices += count;
    EXPECT_EQ(reader.GetAttrib().vertices.size(), 3 * allVertices);
    EXPECT_EQ(reader.GetAttrib().normals.size(), 3 * allVertices);
    EXPECT_EQ(reader.GetMaterials().size(), 3u);
    for (const tinyobj::shape_t& shape : shapes) {
        ASSERT_EQ(shape.name.rfind("time_", 0), 0u) << shape.name;
        const std::string time = shape.name.substr(5);
        ASSERT_EQ(triangles.count(time), 1u) << shape.name;
        EXPECT_EQ(shape.mesh.num_face_vertices.size(), triangles[time]) << shape.name;
        for (unsigned char n : shape.mesh.num_face_vertices) ASSERT_EQ(n, 3) << shape.name;
    }
}

TEST_F(GrowOutputs, GltfPassesTheKhronosValidator)
{
    ASSERT_EQ(result->status, 0) << result->err;
    ASSERT_TRUE(fs::exists(fs::path(PEMLO_GLTF_VALIDATOR) / "package.json"))
        << "the glTF validator is not installed at " << PEMLO_GLTF_VALIDATOR << "; run: bash tools/setup-node-tools";
    const RunResult check = runCommand(quoted(PEMLO_NODE) + " " + quoted(PEMLO_GLTF_VALIDATE_SCRIPT) + " " +
                                     quoted(PEMLO_GLTF_VALIDATOR) + " " + quoted(out("plant.gltf").string()),
                                 *dir);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find(": 0 errors, 0 warnings"), std::string::npos) << check.out;
    // One node per time, named after it.
    const std::string gltf = readFile(out("plant.gltf"));
    for (const char* t : {"time 10", "time 35", "time 90"}) EXPECT_NE(gltf.find(t), std::string::npos) << t;
}

TEST_F(GrowOutputs, SvgIsWellFormedAndLabelsEveryTime)
{
    ASSERT_EQ(result->status, 0) << result->err;
    const RunResult check = runCommand(quoted(PEMLO_XMLLINT) + " --noout " + quoted(out("plant.svg").string()), *dir);
    EXPECT_EQ(check.status, 0) << check.err;
    const std::string svg = readFile(out("plant.svg"));
    for (const char* t : {"t = 10", "t = 20", "t = 35", "t = 50", "t = 70", "t = 90"}) {
        EXPECT_NE(svg.find(t), std::string::npos) << t;
    }
}

TEST(GrowProgram, RefusalsSayWhyAndLeaveNoOutput)
{
    const fs::path dir = freshFolder("refusals");
    const fs::path badParams = dir / "bad.param";
    std::ofstream(badParams) << "leaf_max three\n";
    const fs::path badValue = dir / "value.json";
    std::ofstream(badValue) << R"({"leaf": {"elements": "many"}})";
    const fs::path unknownKey = dir / "unknown.json";
    std::ofstream(unknownKey) << R"({"leaves": 3})";
    const fs::path notJson = dir / "broken.json";
    std::ofstream(notJson) << "{\"plastochron\": ";
    const fs::path tooManyTillers = dir / "tillers.json";
    std::ofstream(tooManyTillers) << R"({"tillers": {"count": 9}})";

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"missing plug-in", {"--plugin", (dir / "nowhere/libPemlo.so.0").string()}, 1,
         {"no plug-in file at", "nowhere/libPemlo.so.0", "No such file"}},
        {"plug-in that will not load", {"--plugin", badParams.string()}, 1, {"exists but will not load", "bad.param"}},
        {"library without StartPlugin", {"--plugin", PEMLO_LIBRARY_WITHOUT_ENTRY}, 1, {"has no StartPlugin", "undefined symbol"}},
        {"missing parameter file", {"--params", (dir / "absent.param").string()}, 1,
         {"could not use its parameter file", "PemloPlugin: ", "absent.param"}},
        {"malformed parameter file", {"--params", badParams.string()}, 1, {"PemloPlugin: ", "bad.param"}},
        {"plant value of the wrong kind", {"--plant", badValue.string()}, 1, {"value.json", "\"leaf.elements\"", "\"many\""}},
        {"unknown plant key", {"--plant", unknownKey.string()}, 1, {"unknown key \"leaves\""}},
        {"plant file that is not JSON", {"--plant", notJson.string()}, 1, {"broken.json", "is not valid JSON"}},
        {"tillers without phytomers to grow from", {"--plant", tooManyTillers.string()}, 1, {"\"tillers.count\"", "\"main_stem.phytomers\""}},
        {"missing plant file", {"--plant", (dir / "absent.json").string()}, 1, {"absent.json", "cannot be opened"}},
        {"negative time", {"--time", "-5"}, 2, {"--time", "--help"}},
        {"unknown flag", {"--frobnicate"}, 2, {"--frobnicate", "--help"}},
        {"flags that exclude each other", {"--no-plugin", "--plugin", "x.so"}, 2, {"--no-plugin", "--plugin"}},
        {"leaf elements out of range", {"--leaf-elements", "0"}, 2, {"--leaf-elements"}},
        {"flags asking for more tillers than phytomers", {"--tillers", "9"}, 2, {"\"tillers.count\"", "9"}},
    };
    for (const Case& c : cases) {
        const fs::path out = dir / "out";
        std::vector<std::string> args = c.args;
        args.push_back("--out");
        args.push_back(out.string());
        const RunResult r = runGrow(args, dir);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        for (const std::string& m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << c.name << ": " << m << "\n" << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.name;
    }
    fs::remove_all(dir.parent_path());
}

TEST(GrowProgram, HelpExplainsTheRunAndTheFiles)
{
    const fs::path dir = freshFolder("help");
    const RunResult r = runGrow({"--help"}, dir);
    EXPECT_EQ(r.status, 0);
    for (const char* words : {"--params", "--plugin", "--time", "--out", "--plant", "plant.svg", "elements.csv", "Examples"}) {
        EXPECT_NE(r.out.find(words), std::string::npos) << words;
    }
    fs::remove_all(dir);
}

TEST(GrowProgram, StandWithoutThePluginCountsElementsPerSecond)
{
    const fs::path dir = freshFolder("stand");
    const RunResult r = runGrow({"--no-plugin", "--no-output", "--plants", "4", "--time", "90"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // Four plants of 8 stem, 12 tiller and 20 x 30 leaf elements.
    EXPECT_NE(r.out.find("geometry pass: 2480 elements on 96 axes of 4 plants"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("elements/second"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("loading PemloPlugin"), std::string::npos) << r.out;
    fs::remove_all(dir);
}

}  // namespace
