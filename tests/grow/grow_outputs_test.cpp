// pemlo-grow's files read back by readers that are not ours, and each element traced from the table into every file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tiny_obj_loader.h>

#include "tests/grow/GrowRun.h"
#include "tools/grow/Mesh.h"

namespace {

using namespace growtest;
using Json = nlohmann::json;

// Ids that name one element at one time.
using ElementKey = std::tuple<std::string, int, int, int>;  // time, plant, axis, element

ElementKey keyOf(const TableRow& r) { return {r.time, r.plant, r.axis, r.element}; }

grow::AxisKind kindOf(int code) { return grow::kindAt(code); }

// One run with every format, a stand of two plants and three times, shared by the tests.
class GrowOutputs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new fs::path(freshFolder("outputs"));
        result = new RunResult(runGrow({"--out", (*dir / "out").string(), "--formats",
                                        "svg,gltf,glb,obj,ply,csv,summary", "--summary", (*dir / "sweep.json").string(),
                                        "--plants", "2", "--time", "20", "--time", "50", "--time", "90"},
                                       *dir));
        std::string header;
        rows = new std::vector<TableRow>(readTable(*dir / "out" / "elements.csv", header));
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*dir);
        delete rows;
        delete result;
        delete dir;
    }
    static fs::path out(const std::string& name) { return *dir / "out" / name; }

    // Elements per axis, per time, from the table.
    static std::map<std::tuple<std::string, int, int>, std::pair<int, int>> axesInTable()
    {
        std::map<std::tuple<std::string, int, int>, std::pair<int, int>> axes;  // -> kind, elements
        for (const TableRow& r : *rows) {
            auto& a = axes[{r.time, r.plant, r.axis}];
            a = {r.kind, a.second + 1};
        }
        return axes;
    }

    static fs::path* dir;
    static RunResult* result;
    static std::vector<TableRow>* rows;
};

fs::path* GrowOutputs::dir = nullptr;
RunResult* GrowOutputs::result = nullptr;
std::vector<TableRow>* GrowOutputs::rows = nullptr;

void validate(const fs::path& file, const fs::path& dir)
{
    ASSERT_TRUE(fs::exists(fs::path(PEMLO_GLTF_VALIDATOR) / "package.json"))
        << "the glTF validator is not installed at " << PEMLO_GLTF_VALIDATOR << "; run: bash tools/setup-node-tools";
    const RunResult check = runCommand(quoted(PEMLO_NODE) + " " + quoted(PEMLO_GLTF_VALIDATE_SCRIPT) + " " +
                                           quoted(PEMLO_GLTF_VALIDATOR) + " " + quoted(file.string()),
                                       dir);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find(": 0 errors, 0 warnings"), std::string::npos) << check.out;
}

TEST_F(GrowOutputs, EveryFormatIsWrittenAndTheTableCarriesTheIdentity)
{
    ASSERT_EQ(result->status, 0) << result->err;
    std::set<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(*dir / "out")) found.insert(e.path().filename().string());
    EXPECT_EQ(found, (std::set<std::string>{"plant.svg", "plant.gltf", "plant.glb", "plant.obj", "plant.mtl",
                                             "plant.ply", "elements.csv", "summary.json"}));
    std::string header;
    readTable(out("elements.csv"), header);
    EXPECT_EQ(header.rfind("time,plant,axis,parent,kind,kind_name,rank,element,category,", 0), 0u) << header;
    ASSERT_GT(rows->size(), 1000u);
    std::set<int> plants;
    for (const TableRow& r : *rows) {
        plants.insert(r.plant);
        // Leaves have a rank and a carrier; the main stem has neither.
        if (r.kind == 2) {
            EXPECT_GE(r.rank, 1);
        } else {
            EXPECT_EQ(r.rank, 0);
        }
        EXPECT_EQ(r.parent == -1, r.kind == 0) << r.axis;
    }
    EXPECT_EQ(plants, (std::set<int>{0, 1}));
    // The summary's own JSON file and --summary hold the same account.
    EXPECT_EQ(readFile(out("summary.json")), readFile(*dir / "sweep.json"));
}

TEST_F(GrowOutputs, ObjGroupsEachAxisAndLaysTheTimesSideBySide)
{
    ASSERT_EQ(result->status, 0) << result->err;
    const auto axes = axesInTable();
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.mtl_search_path = (*dir / "out").string();
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(out("plant.obj").string(), config)) << reader.Error();
    EXPECT_EQ(reader.Warning(), "");
    EXPECT_EQ(reader.GetMaterials().size(), 3u);
    const std::vector<tinyobj::shape_t>& shapes = reader.GetShapes();
    ASSERT_EQ(shapes.size(), axes.size());
    std::size_t vertices = 0;
    std::map<std::string, std::pair<float, float>> xRange;  // per time
    const std::vector<float>& v = reader.GetAttrib().vertices;
    for (const tinyobj::shape_t& shape : shapes) {
        std::string time;
        int plant = -1, axis = -1, kind = -1;
        char parent[16] = "";
        ASSERT_EQ(std::sscanf(shape.name.c_str(), "t=%*[^/]/plant=%d/axis=%d/parent=%15[^/]/kind=%d", &plant, &axis,
                              parent, &kind),
                  4)
            << shape.name;
        time = shape.name.substr(2, shape.name.find('/') - 2);
        const auto found = axes.find({time, plant, axis});
        ASSERT_NE(found, axes.end()) << shape.name;
        EXPECT_EQ(kind, found->second.first) << shape.name;
        EXPECT_EQ(std::string(parent) == "none", kind == 0) << shape.name;
        const grow::AxisKind k = kindOf(kind);
        EXPECT_EQ(shape.mesh.num_face_vertices.size(), grow::meshTriangles(k, found->second.second)) << shape.name;
        vertices += grow::sharedMeshVertices(k, found->second.second);
        auto& range = xRange.emplace(time, std::make_pair(1e30f, -1e30f)).first->second;
        for (const tinyobj::index_t& i : shape.mesh.indices) {
            range.first = std::min(range.first, v[3 * i.vertex_index]);
            range.second = std::max(range.second, v[3 * i.vertex_index]);
        }
    }
    EXPECT_EQ(v.size(), 3 * vertices);
    EXPECT_EQ(reader.GetAttrib().normals.size(), 3 * vertices);
    // Later times stand to the right of earlier ones, apart.
    ASSERT_EQ(xRange.size(), 3u);
    EXPECT_LT(xRange["20"].second, xRange["50"].first);
    EXPECT_LT(xRange["50"].second, xRange["90"].first);
}

TEST_F(GrowOutputs, GltfAndGlbPassTheValidatorAndEachTriangleBelongsToOneElement)
{
    ASSERT_EQ(result->status, 0) << result->err;
    validate(out("plant.gltf"), *dir);
    validate(out("plant.glb"), *dir);

    std::set<ElementKey> inTable;
    std::map<ElementKey, const TableRow*> byKey;
    for (const TableRow& r : *rows) {
        inTable.insert(keyOf(r));
        byKey[keyOf(r)] = &r;
    }
    const Glb glb = readGlb(out("plant.glb"));
    std::set<ElementKey> inGlb;
    std::map<ElementKey, int> triangles;
    for (const Json& node : glb.json["nodes"]) {
        if (!node.contains("mesh")) continue;
        const std::string name = node["name"];
        ASSERT_EQ(name.rfind("t=", 0), 0u) << name;
        const std::string time = name.substr(2);
        EXPECT_EQ(node["extras"]["time"].get<double>(), std::stod(time));
        const Json& primitive = glb.json["meshes"][node["mesh"].get<int>()]["primitives"][0];
        const Json& at = primitive["attributes"];
        for (const char* a : {"_PLANT", "_AXIS", "_PARENT", "_KIND", "_RANK", "_ELEMENT", "_LENGTH", "_DIAMETER", "_BEND",
                              "_TWIST", "_AGE", "_TIME"}) {
            ASSERT_TRUE(at.contains(a)) << a;
        }
        const Json& indices = glb.json["accessors"][primitive["indices"].get<int>()];
        const Json& indexView = glb.json["bufferViews"][indices["bufferView"].get<int>()];
        for (std::size_t t = 0; t < indices["count"].get<std::size_t>() / 3; ++t) {
            ElementKey first;
            for (int c = 0; c < 3; ++c) {
                std::uint32_t v;
                std::memcpy(&v, glb.bin.data() + indexView["byteOffset"].get<std::size_t>() + 4 * (3 * t + c), 4);
                const ElementKey key{time, int(attributeAt(glb, at["_PLANT"], v)), int(attributeAt(glb, at["_AXIS"], v)),
                                     int(attributeAt(glb, at["_ELEMENT"], v))};
                if (c == 0) {
                    first = key;
                    const auto row = byKey.find(key);
                    ASSERT_NE(row, byKey.end()) << name << " vertex " << v;
                    const int parent = row->second->parent < 0 ? 65535 : row->second->parent;
                    EXPECT_EQ(attributeAt(glb, at["_PARENT"], v), parent);
                    EXPECT_EQ(attributeAt(glb, at["_KIND"], v), row->second->kind);
                    EXPECT_EQ(attributeAt(glb, at["_RANK"], v), row->second->rank);
                    EXPECT_EQ(attributeAt(glb, at["_TIME"], v), std::stod(time));
                }
                ASSERT_EQ(key, first) << name << " triangle " << t;
            }
            inGlb.insert(first);
            ++triangles[first];
        }
    }
    EXPECT_EQ(inGlb, inTable);
    // A leaf element is a quad, its last one a triangle; a stem element a tube section.
    for (const auto& [key, count] : triangles) {
        const TableRow& r = *byKey[key];
        const auto axis = axesInTable()[{r.time, r.plant, r.axis}];
        const int expected = r.kind != 2 ? 2 * grow::tubeSides : r.element + 1 == axis.second ? 1 : 2;
        ASSERT_EQ(count, expected) << std::get<0>(key) << " " << r.plant << "/" << r.axis << "/" << r.element;
    }
    // The text glTF holds the same scene.
    const Json text = Json::parse(readFile(out("plant.gltf")));
    EXPECT_EQ(text["nodes"], glb.json["nodes"]);
    EXPECT_EQ(text["accessors"], glb.json["accessors"]);
}

// A PLY file's elements, read generically from its header.
struct Ply {
    struct Property {
        std::string name, type, countType;  // countType set for a list
    };
    struct Element {
        std::string name;
        std::size_t count;
        std::vector<Property> properties;
        std::vector<std::map<std::string, std::vector<double>>> records;
    };
    std::vector<Element> elements;
};

std::size_t sizeOf(const std::string& type)
{
    if (type == "char" || type == "uchar") return 1;
    if (type == "short" || type == "ushort") return 2;
    if (type == "double") return 8;
    return 4;
}

double valueAt(const std::string& type, const char* p)
{
    if (type == "uchar") return static_cast<unsigned char>(*p);
    if (type == "int") {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    if (type == "float") {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    ADD_FAILURE() << "unexpected PLY type " << type;
    return 0.0;
}

Ply readPly(const fs::path& file)
{
    const std::string bytes = readFile(file);
    const std::size_t end = bytes.find("end_header\n");
    std::istringstream header(bytes.substr(0, end));
    Ply ply;
    EXPECT_NE(bytes.find("format binary_little_endian 1.0\n"), std::string::npos);
    for (std::string line; std::getline(header, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "element") {
            Ply::Element e;
            words >> e.name >> e.count;
            ply.elements.push_back(e);
        } else if (word == "property") {
            Ply::Property p;
            words >> p.type;
            if (p.type == "list") words >> p.countType >> p.type;
            words >> p.name;
            ply.elements.back().properties.push_back(p);
        }
    }
    const char* at = bytes.data() + end + std::strlen("end_header\n");
    for (Ply::Element& e : ply.elements) {
        for (std::size_t i = 0; i < e.count; ++i) {
            std::map<std::string, std::vector<double>> record;
            for (const Ply::Property& p : e.properties) {
                std::size_t n = 1;
                if (!p.countType.empty()) {
                    n = static_cast<std::size_t>(valueAt(p.countType, at));
                    at += sizeOf(p.countType);
                }
                for (std::size_t k = 0; k < n; ++k, at += sizeOf(p.type)) record[p.name].push_back(valueAt(p.type, at));
            }
            e.records.push_back(record);
        }
    }
    EXPECT_EQ(at, bytes.data() + bytes.size());
    return ply;
}

TEST_F(GrowOutputs, PlyReadsBackWithAssimpAndItsFacesNameTheirElements)
{
    ASSERT_EQ(result->status, 0) << result->err;
    const Ply ply = readPly(out("plant.ply"));
    ASSERT_EQ(ply.elements.size(), 2u);
    const Ply::Element& vertices = ply.elements[0];
    const Ply::Element& faces = ply.elements[1];

    // assimp reads the same mesh, without its post-processing.
    const RunResult info = runCommand(quoted(PEMLO_ASSIMP) + " info " + quoted(out("plant.ply").string()) + " -r", *dir);
    ASSERT_EQ(info.status, 0) << info.out << info.err;
    EXPECT_NE(info.out.find("Vertices:           " + std::to_string(vertices.count) + "\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Faces:              " + std::to_string(faces.count) + "\n"), std::string::npos) << info.out;

    std::size_t expectedVertices = 0;
    std::size_t expectedFaces = 0;
    for (const auto& [axis, kindAndCount] : axesInTable()) {
        expectedVertices += grow::sharedMeshVertices(kindOf(kindAndCount.first), kindAndCount.second);
        expectedFaces += grow::meshTriangles(kindOf(kindAndCount.first), kindAndCount.second);
    }
    EXPECT_EQ(vertices.count, expectedVertices);
    EXPECT_EQ(faces.count, expectedFaces);

    std::map<ElementKey, const TableRow*> byKey;
    for (const TableRow& r : *rows) byKey[keyOf(r)] = &r;
    std::set<ElementKey> named;
    for (const auto& f : faces.records) {
        ASSERT_EQ(f.at("vertex_indices").size(), 3u);
        for (double v : f.at("vertex_indices")) ASSERT_LT(v, double(vertices.count));
        char time[32];
        std::snprintf(time, sizeof time, "%g", f.at("time")[0]);
        const ElementKey key{time, int(f.at("plant")[0]), int(f.at("axis")[0]), int(f.at("element")[0])};
        const auto row = byKey.find(key);
        ASSERT_NE(row, byKey.end()) << time << " " << std::get<1>(key) << "/" << std::get<2>(key) << "/" << std::get<3>(key);
        EXPECT_EQ(f.at("kind")[0], row->second->kind);
        EXPECT_EQ(f.at("parent")[0], row->second->parent);
        EXPECT_EQ(f.at("rank")[0], row->second->rank);
        named.insert(key);
    }
    EXPECT_EQ(named.size(), byKey.size());
}

TEST_F(GrowOutputs, SummaryJsonCountsWhatTheTableHolds)
{
    ASSERT_EQ(result->status, 0) << result->err;
    const Json summary = Json::parse(readFile(out("summary.json")));
    EXPECT_EQ(summary["plants"], 2);
    ASSERT_EQ(summary["queries"].size(), 4u);
    EXPECT_EQ(summary["queries"][2]["id"], 78);
    ASSERT_EQ(summary["times"].size(), 3u);
    std::map<std::string, std::map<int, long long>> elements;  // time -> kind -> count
    for (const TableRow& r : *rows) ++elements[r.time][r.kind];
    for (const Json& t : summary["times"]) {
        char time[32];
        std::snprintf(time, sizeof time, "%g", t["time"].get<double>());
        EXPECT_EQ(t["elements"]["main_stem"], elements[time][0]) << time;
        EXPECT_EQ(t["elements"]["tiller"], elements[time][1]) << time;
        EXPECT_EQ(t["elements"]["leaf"], elements[time][2]) << time;
        EXPECT_TRUE(t["leaves"].empty()) << "a stand lists no leaves one by one";
    }
    const Json& answers = summary["times"][1]["answers"]["tiller"];
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers[0]["query"], 78);
    EXPECT_EQ(answers[0]["unit"], "deg");
    // The printed summary names the queries next to their answers.
    EXPECT_NE(result->out.find("78, tiller insertion angle"), std::string::npos) << result->out;
}

TEST_F(GrowOutputs, SvgIsWellFormedAndLabelsEveryTime)
{
    ASSERT_EQ(result->status, 0) << result->err;
    const RunResult check = runCommand(quoted(PEMLO_XMLLINT) + " --noout " + quoted(out("plant.svg").string()), *dir);
    EXPECT_EQ(check.status, 0) << check.err;
    const std::string svg = readFile(out("plant.svg"));
    for (const char* t : {"t = 20", "t = 50", "t = 90"}) EXPECT_NE(svg.find(t), std::string::npos) << t;
}

TEST(GrowDefaults, WriteTodaysFilesAndTheGlbAboveTheSize)
{
    const fs::path dir = freshFolder("defaults");
    struct Case {
        std::vector<std::string> args;
        std::set<std::string> files;
    };
    const Case cases[] = {
        {{}, {"plant.svg", "plant.gltf", "plant.obj", "plant.mtl", "elements.csv", "plant.html"}},
        // 400 plants of 620 elements: past the size where the glTF goes binary.
        {{"--plants", "400", "--time", "90"}, {"plant.svg", "plant.glb", "plant.obj", "plant.mtl", "elements.csv"}},
    };
    for (const Case& c : cases) {
        const fs::path out = dir / "out";
        fs::remove_all(out);
        std::vector<std::string> args = c.args;
        args.push_back("--out");
        args.push_back(out.string());
        const RunResult r = runGrow(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        std::set<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(out)) found.insert(e.path().filename().string());
        EXPECT_EQ(found, c.files) << c.args.size();
    }
    fs::remove_all(dir);
}

}  // namespace
