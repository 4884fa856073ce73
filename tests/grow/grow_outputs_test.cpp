// pemlo-grow's files read back by readers that are not ours, and each element traced from the table into
// every file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <tiny_obj_loader.h>
#include <nlohmann/json.hpp>

#include "plant/PlantDescription.h"
#include "tests/grow/GrowRun.h"
#include "tests/grow/PlyReader.h"
#include "tools/grow/Mesh.h"

namespace {

using namespace growtest;
using Json = nlohmann::json;

// Ids that name one element at one time.
using ElementKey = std::tuple<std::string, int, int, int>;  // time, plant, axis, element

// The time is kept as the table's text, not as a number. Readers of other files have to spell it
// the same way, "20" and not "20.0", or their keys will not be found.
ElementKey keyOf(const TableRow& r)
{
    return {r.time, r.plant, r.axis, r.element};
}

// Turns the table's integer code into the kind that the mesh counting functions take.
grow::AxisKind kindOf(int code)
{
    return grow::kindAt(code);
}

// One run with every format, a stand of two plants and three times, shared by the tests.
class GrowOutputs : public ::testing::Test {
protected:
    // One run serves the whole suite. Its result is kept besides its files, because some tests
    // look at the exit status and at the printed summary.
    static void SetUpTestSuite()
    {
        dir = new fs::path(freshFolder("outputs"));
        result = new RunResult(runGrow(
            {"--out", (*dir / "out").string(), "--formats", "svg,gltf,glb,obj,ply,csv,summary", "--summary",
             (*dir / "sweep.json").string(), "--plants", "2", "--time", "20", "--time", "50", "--time", "90"},
            *dir));
        std::string header;
        // Loading the table is no check of the run: a failed run is reported by the tests, each of
        // which asserts the exit status before it uses the rows or files.
        rows = new std::vector<TableRow>(readTable(*dir / "out" / "elements.csv", header));
    }
    static void TearDownTestSuite()
    {
        // The folder is removed while the path that names it still exists.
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
            // A new key starts as {0, 0}, and each row of the axis then sets the kind and adds one
            // to the count, so an axis with three rows of kind 2 ends as {2, 3}.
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

// Runs the glTF validator on one file through Node. The ASSERT on its installation leaves only
// this function, so a caller goes on with its own checks after the failure is recorded.
void validate(const fs::path& file, const fs::path& dir)
{
    ASSERT_TRUE(fs::exists(fs::path(PEMLO_GLTF_VALIDATOR) / "package.json"))
        << "the glTF validator is not installed at " << PEMLO_GLTF_VALIDATOR
        << "; run: bash tools/setup-node-tools";
    const RunResult check = runCommand(quoted(PEMLO_NODE) + " " + quoted(PEMLO_GLTF_VALIDATE_SCRIPT) + " " +
                                           quoted(PEMLO_GLTF_VALIDATOR) + " " + quoted(file.string()),
                                       dir);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // The count is looked for as well as the exit status, so a file that is valid but draws a
    // warning fails too.
    EXPECT_NE(check.out.find(": 0 errors, 0 warnings"), std::string::npos) << check.out;
}

// Checks the exact set of files in the output folder, so one too many fails as well as one
// missing; other tests must not write into that folder.
TEST_F(GrowOutputs, EveryFormatIsWrittenAndTheTableCarriesTheIdentity)
{
    ASSERT_EQ(result->status, 0) << result->err;
    std::set<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(*dir / "out"))
        found.insert(e.path().filename().string());
    EXPECT_EQ(found, (std::set<std::string>{"plant.svg", "plant.gltf", "plant.glb", "plant.obj", "plant.mtl",
                                            "plant.ply", "elements.csv", "summary.json"}));
    std::string header;
    readTable(out("elements.csv"), header);
    // rfind with position 0 can match only at the start, which makes this a test for a prefix: the
    // identity columns come first and in this order, and others may follow.
    EXPECT_EQ(header.rfind("time,plant,axis,parent,kind,kind_name,rank,element,category,", 0), 0u) << header;
    // Makes sure the loop below has something to check; an almost empty table would otherwise
    // pass.
    ASSERT_GT(rows->size(), 1000u);
    std::set<int> plants;
    for (const TableRow& r : *rows) {
        plants.insert(r.plant);
        // Leaves have a rank and a carrier; the main stem has neither.
        if (r.kind == 2) {
            // Leaf ranks count from 1, which leaves 0 free to mean that an axis has no rank.
            EXPECT_GE(r.rank, 1);
        } else {
            EXPECT_EQ(r.rank, 0);
        }
        // Compares two truths, so it holds both ways: the main stem has no parent, and an axis
        // without a parent is a main stem.
        EXPECT_EQ(r.parent == -1, r.kind == 0) << r.axis;
    }
    EXPECT_EQ(plants, (std::set<int>{0, 1}));
    // The summary's own JSON file and --summary hold the same account.
    EXPECT_EQ(readFile(out("summary.json")), readFile(*dir / "sweep.json"));
}

// Reads the OBJ with tinyobjloader and matches each shape to an axis of the table by the ids in
// its name. The counts of faces and vertices expected for it follow from the axis's kind and its
// number of elements.
TEST_F(GrowOutputs, ObjGroupsEachAxisAndLaysTheTimesSideBySide)
{
    ASSERT_EQ(result->status, 0) << result->err;
    const auto axes = axesInTable();
    tinyobj::ObjReaderConfig config;
    // Keeps the reader from splitting faces, so the counts below are those of the file.
    config.triangulate = false;
    config.mtl_search_path = (*dir / "out").string();
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(out("plant.obj").string(), config)) << reader.Error();
    EXPECT_EQ(reader.Warning(), "");
    EXPECT_EQ(reader.GetMaterials().size(), 3u);
    const std::vector<tinyobj::shape_t>& shapes = reader.GetShapes();
    // Equal counts here, and a table entry found for each shape below, tie the file's shapes to
    // the table's axes.
    ASSERT_EQ(shapes.size(), axes.size());
    std::size_t vertices = 0;
    std::map<std::string, std::pair<float, float>> xRange;  // per time
    const std::vector<float>& v = reader.GetAttrib().vertices;
    for (const tinyobj::shape_t& shape : shapes) {
        std::string time;
        int plant = -1, axis = -1, kind = -1;
        char parent[16] = "";
        // The time is matched but not stored, hence 4 results for five fields. The parent is read
        // as text because it can be "none", and the limit of 15 leaves room for the closing zero
        // in the 16 characters.
        ASSERT_EQ(std::sscanf(shape.name.c_str(), "t=%*[^/]/plant=%d/axis=%d/parent=%15[^/]/kind=%d", &plant,
                              &axis, parent, &kind),
                  4)
            << shape.name;
        // Takes what stands between "t=" and the first slash: in "t=20/plant=0" the slash is at 4,
        // so two characters from position 2 give "20".
        time = shape.name.substr(2, shape.name.find('/') - 2);
        const auto found = axes.find({time, plant, axis});
        ASSERT_NE(found, axes.end()) << shape.name;
        EXPECT_EQ(kind, found->second.first) << shape.name;
        EXPECT_EQ(std::string(parent) == "none", kind == 0) << shape.name;
        const grow::AxisKind k = kindOf(kind);
        // num_face_vertices holds one entry per face, so its size is the shape's number of faces.
        EXPECT_EQ(shape.mesh.num_face_vertices.size(), grow::meshTriangles(k, found->second.second))
            << shape.name;
        vertices += grow::sharedMeshVertices(k, found->second.second);
        // emplace inserts only for the first shape of a time and returns the existing range for
        // later ones. The range starts reversed, so the first vertex replaces both ends.
        auto& range = xRange.emplace(time, std::make_pair(1e30f, -1e30f)).first->second;
        for (const tinyobj::index_t& i : shape.mesh.indices) {
            // The coordinates lie in one flat array of x, y, z, so three times the vertex index is
            // the place of x.
            range.first = std::min(range.first, v[3 * i.vertex_index]);
            range.second = std::max(range.second, v[3 * i.vertex_index]);
        }
    }
    // The sum over the axes has to account for each vertex in the file, which rules out stray
    // ones. Normals are held to the same number, one for each vertex.
    EXPECT_EQ(v.size(), 3 * vertices);
    EXPECT_EQ(reader.GetAttrib().normals.size(), 3 * vertices);
    // Later times stand to the right of earlier ones, apart.
    ASSERT_EQ(xRange.size(), 3u);
    // Compares the largest x of one time with the smallest of the next, so the plants may not even
    // touch.
    EXPECT_LT(xRange["20"].second, xRange["50"].first);
    EXPECT_LT(xRange["50"].second, xRange["90"].first);
}

// After the validator has passed both files, the GLB is read triangle by triangle. The ids on the
// corners must lead to one row of the table, and the set of elements met this way must be the
// table's own, with none missing and none added.
TEST_F(GrowOutputs, GltfAndGlbPassTheValidatorAndEachTriangleBelongsToOneElement)
{
    ASSERT_EQ(result->status, 0) << result->err;
    validate(out("plant.gltf"), *dir);
    validate(out("plant.glb"), *dir);

    std::set<ElementKey> inTable;
    // Points into the shared rows, which stay unchanged while the tests run.
    std::map<ElementKey, const TableRow*> byKey;
    for (const TableRow& r : *rows) {
        inTable.insert(keyOf(r));
        byKey[keyOf(r)] = &r;
    }
    const Glb glb = readGlb(out("plant.glb"));
    std::set<ElementKey> inGlb;
    std::map<ElementKey, int> triangles;
    for (const Json& node : glb.json["nodes"]) {
        // Nodes without a mesh only group others and carry no time to check.
        if (!node.contains("mesh")) continue;
        const std::string name = node["name"];
        ASSERT_EQ(name.rfind("t=", 0), 0u) << name;
        // The rest of the name after "t=" is the time as the table spells it, so it can go into
        // the key as it is.
        const std::string time = name.substr(2);
        EXPECT_EQ(node["extras"]["time"].get<double>(), std::stod(time));
        const Json& primitive = glb.json["meshes"][node["mesh"].get<int>()]["primitives"][0];
        const Json& at = primitive["attributes"];
        for (const char* a : {"_PLANT", "_AXIS", "_PARENT", "_KIND", "_RANK", "_ELEMENT", "_LENGTH",
                              "_DIAMETER", "_BEND", "_TWIST", "_AGE", "_TIME"}) {
            ASSERT_TRUE(at.contains(a)) << a;
        }
        const Json& indices = glb.json["accessors"][primitive["indices"].get<int>()];
        const Json& indexView = glb.json["bufferViews"][indices["bufferView"].get<int>()];
        for (std::size_t t = 0; t < indices["count"].get<std::size_t>() / 3; ++t) {
            ElementKey first;
            for (int c = 0; c < 3; ++c) {
                // The bytes sit in a string with no promise of alignment for a 32-bit number, so
                // the index is copied out instead of read through a cast pointer. Corner 1 of
                // triangle 2 is index 7, at byte 28 of the view.
                std::uint32_t v;
                std::memcpy(&v, glb.bin.data() + indexView["byteOffset"].get<std::size_t>() + 4 * (3 * t + c),
                            4);
                const ElementKey key{time, int(attributeAt(glb, at["_PLANT"], v)),
                                     int(attributeAt(glb, at["_AXIS"], v)),
                                     int(attributeAt(glb, at["_ELEMENT"], v))};
                // The first corner is checked against the table in full; the other two only have
                // to name the same element.
                if (c == 0) {
                    first = key;
                    const auto row = byKey.find(key);
                    ASSERT_NE(row, byKey.end()) << name << " vertex " << v;
                    // The table writes -1 for no parent, while the GLB uses 65535, the largest
                    // unsigned 16-bit number, in its place.
                    const int parent = row->second->parent < 0 ? 65535 : row->second->parent;
                    EXPECT_EQ(attributeAt(glb, at["_PARENT"], v), parent);
                    EXPECT_EQ(attributeAt(glb, at["_KIND"], v), row->second->kind);
                    EXPECT_EQ(attributeAt(glb, at["_RANK"], v), row->second->rank);
                    EXPECT_EQ(attributeAt(glb, at["_TIME"], v), std::stod(time));
                }
                // Holds only if neighbouring elements do not share vertices, since a shared one
                // could carry the ids of just one of them. This is why the glTF may need more
                // vertices than the OBJ or PLY.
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
        // Elements count from 0, so element + 1 equals the axis's count only for the last one. A
        // leaf of four elements gives 2, 2, 2 and 1 triangles.
        const int expected = r.kind != 2 ? 2 * grow::tubeSides : r.element + 1 == axis.second ? 1 : 2;
        ASSERT_EQ(count, expected) << std::get<0>(key) << " " << r.plant << "/" << r.axis << "/" << r.element;
    }
    // The text glTF holds the same scene.
    const Json text = Json::parse(readFile(out("plant.gltf")));
    // Nodes and accessors are compared as JSON; equal accessors mean equal counts, types and
    // bounds of the data, without decoding the text file's buffers.
    EXPECT_EQ(text["nodes"], glb.json["nodes"]);
    EXPECT_EQ(text["accessors"], glb.json["accessors"]);
}

// Checks the PLY from two sides: assimp has to find the same counts as the tests' own reader, and
// the ids on the faces have to lead back to the table.
TEST_F(GrowOutputs, PlyReadsBackWithAssimpAndItsFacesNameTheirElements)
{
    ASSERT_EQ(result->status, 0) << result->err;
    const Ply ply = readPly(out("plant.ply"));
    ASSERT_EQ(ply.elements.size(), 2u);
    const Ply::Element& vertices = ply.elements[0];
    const Ply::Element& faces = ply.elements[1];

    // assimp reads the same mesh, without its post-processing.
    const RunResult info =
        runCommand(quoted(PEMLO_ASSIMP) + " info " + quoted(out("plant.ply").string()) + " -r", *dir);
    ASSERT_EQ(info.status, 0) << info.out << info.err;
    // The newline belongs to the text searched for: without it a count of 120 would be found in a
    // printed 1200.
    EXPECT_NE(info.out.find("Vertices:           " + std::to_string(vertices.count) + "\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Faces:              " + std::to_string(faces.count) + "\n"), std::string::npos)
        << info.out;

    // Expected counts come from the table's axes through the same helpers as for the OBJ, which
    // shares vertices along an axis in the same way.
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
        // Each index has to stay below the vertex count; the reader returns them as doubles, so
        // the count is converted too.
        for (double v : f.at("vertex_indices")) ASSERT_LT(v, double(vertices.count));
        char time[32];
        // %g writes 20.0 as "20", the way the table spells its times, so the key can be found.
        std::snprintf(time, sizeof time, "%g", f.at("time")[0]);
        const ElementKey key{time, int(f.at("plant")[0]), int(f.at("axis")[0]), int(f.at("element")[0])};
        const auto row = byKey.find(key);
        ASSERT_NE(row, byKey.end()) << time << " " << std::get<1>(key) << "/" << std::get<2>(key) << "/"
                                    << std::get<3>(key);
        EXPECT_EQ(f.at("kind")[0], row->second->kind);
        // Unlike the GLB, the PLY keeps -1 for no parent, so the value compares directly.
        EXPECT_EQ(f.at("parent")[0], row->second->parent);
        EXPECT_EQ(f.at("rank")[0], row->second->rank);
        named.insert(key);
    }
    // Each key in `named` was found in the table above, so equal sizes are enough to show that the
    // two sets are the same.
    EXPECT_EQ(named.size(), byKey.size());
}

// Counts the table's rows by time and kind and compares them with the summary, which reports the
// same elements by name.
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
        // Indexing the map creates a 0 for a kind that has no rows at this time, so a summary
        // count of 0 is compared like any other.
        EXPECT_EQ(t["elements"]["main_stem"], elements[time][0]) << time;
        EXPECT_EQ(t["elements"]["tiller"], elements[time][1]) << time;
        EXPECT_EQ(t["elements"]["leaf"], elements[time][2]) << time;
        EXPECT_TRUE(t["leaves"].empty()) << "a stand lists no leaves one by one";
    }
    // Index 1 is the second time of the run, 50. The list has to hold an answer before its first
    // entry is read.
    const Json& answers = summary["times"][1]["answers"]["tiller"];
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers[0]["query"], 78);
    EXPECT_EQ(answers[0]["unit"], "deg");
    // The printed summary names the queries next to their answers.
    EXPECT_NE(result->out.find("parameter 78 (tiller insertion angle): "), std::string::npos) << result->out;
}

// The table's columns by name, each row's cells as numbers.
struct NamedTable {
    std::map<std::string, std::size_t> column;
    std::vector<std::vector<double>> rows;
    // An unknown column name throws through map::at; the row index is not checked and must be
    // below rows.size().
    double at(std::size_t row, const std::string& name) const { return rows[row][column.at(name)]; }
};

// Reads the table into numbers, with the columns found by name so that a change in their order
// does not matter to the tests.
NamedTable readNamedTable(const fs::path& file)
{
    std::istringstream csv(readFile(file));
    std::string header;
    std::getline(csv, header);
    NamedTable table;
    const std::vector<std::string> names = cellsOf(header);
    for (std::size_t i = 0; i < names.size(); ++i) table.column[names[i]] = i;
    for (std::string line; std::getline(csv, line);) {
        std::vector<double> cells;
        // The kind's name is the column that holds words; std::stod would throw on them, so they
        // become 0. Any other text in a cell still throws and ends the test.
        for (const std::string& c : cellsOf(line))
            cells.push_back(c == "main stem" || c == "tiller" || c == "leaf" ? 0.0 : std::stod(c));
        table.rows.push_back(cells);
    }
    return table;
}

struct D3 {
    double x, y, z;
};
D3 cross(const D3& a, const D3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const D3& a, const D3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The vector must not have length zero, or the division gives no usable direction.
D3 unit(const D3& a)
{
    const double n = std::sqrt(dot(a, a));
    return {a.x / n, a.y / n, a.z / n};
}
// Turns v about the axis k by an angle in radians, by Rodrigues' formula, counterclockwise when
// seen from the tip of k. k must have length 1. For v (1,0,0), k (0,0,1) and a quarter turn, c and
// d are 0 and kv is (0,1,0), which is the result.
D3 rotated(const D3& v, const D3& k, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), d = dot(k, v) * (1.0 - c);
    const D3 kv = cross(k, v);
    return {v.x * c + kv.x * s + k.x * d, v.y * c + kv.y * s + k.y * d, v.z * c + kv.z * s + k.z * d};
}

// Rebuilds each leaf element's directions from the row before and the two angle sums, then
// compares them with the directions in the table. It shows that someone with only the table can
// follow a leaf's frames, and fixes the order and the axes of the turns.
TEST_F(GrowOutputs, TheTablesNormalsAndAngleSumsRebuildEachLeafFrame)
{
    ASSERT_EQ(result->status, 0) << result->err;
    const NamedTable t = readNamedTable(out("elements.csv"));
    const double degree = 3.14159265358979323846 / 180.0;
    auto vec = [&](std::size_t r, const std::string& name) {
        return D3{t.at(r, name + "_x"), t.at(r, name + "_y"), t.at(r, name + "_z")};
    };
    int rebuilt = 0;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        // Rows count from 0 and follow one header line, so r + 2 is the line of the file to look
        // at.
        const std::string where = "row " + std::to_string(r + 2);
        if (t.at(r, "kind") != 2) {
            // The plug-in turns leaves only; a tiller's turn toward the vertical is the host's own.
            EXPECT_EQ(t.at(r, "bending_sum_deg"), 0.0) << where;
            EXPECT_EQ(t.at(r, "torsion_sum_deg"), 0.0) << where;
            continue;
        }
        if (t.at(r, "element") == 0) {
            // The sums start anew with each leaf, so for its first element they equal its own
            // angles, and there is no element before to rebuild it from.
            EXPECT_EQ(t.at(r, "bending_sum_deg"), t.at(r, "bending_deg")) << where;
            EXPECT_EQ(t.at(r, "torsion_sum_deg"), t.at(r, "torsion_deg")) << where;
            continue;
        }
        // The element before on the same axis, then this one's bend and twist from the sums.
        ASSERT_EQ(t.at(r - 1, "element") + 1, t.at(r, "element")) << where;
        // The difference of two sums gives this element's own angle, in radians after the factor.
        // Sums of 12 and 15 degrees give a bend of 3 degrees, which is then held to the element's
        // own column.
        const double bend = (t.at(r, "bending_sum_deg") - t.at(r - 1, "bending_sum_deg")) * degree;
        const double twist = (t.at(r, "torsion_sum_deg") - t.at(r - 1, "torsion_sum_deg")) * degree;
        EXPECT_NEAR(bend, t.at(r, "bending_deg") * degree, 1e-9) << where;
        EXPECT_NEAR(twist, t.at(r, "torsion_deg") * degree, 1e-9) << where;
        // The directions are brought back to length 1 before use, since rotated needs a unit axis
        // and rounding in the stored values would otherwise be carried on.
        const D3 m0 = unit(vec(r - 1, "main"));
        const D3 n0 = unit(vec(r - 1, "normal"));
        // Down about the horizontal line square to the element, then about the bent main direction.
        const D3 k = unit(cross(m0, D3{0.0, 0.0, -1.0}));
        // For m0 (1,0,0) the axis k is (0,1,0), and a positive bend then adds -sin(bend) to z, so
        // the element tips toward the ground. A main direction straight up or down would leave k
        // without a direction.
        const D3 m1 = rotated(m0, k, bend);
        // The normal follows the bend first and then twists about m1, the main direction after the
        // bend. Twisting first, or about m0, would give another normal; m1 itself is not changed
        // by the twist.
        const D3 n1 = rotated(rotated(n0, k, bend), m1, twist);
        const D3 m = vec(r, "main");
        const D3 n = vec(r, "normal");
        // The blade's face is square to both: main x normal, up to the frames' single-precision drift along a
        // leaf.
        const D3 face = vec(r, "face");
        // The order of the factors sets the side: normal x main would point to the other side of
        // the blade.
        const D3 mn = cross(m, n);
        EXPECT_NEAR(face.x, mn.x, 1e-5) << where;
        EXPECT_NEAR(face.y, mn.y, 1e-5) << where;
        EXPECT_NEAR(face.z, mn.z, 1e-5) << where;
        EXPECT_NEAR(m.x, m1.x, 2e-6) << where;
        EXPECT_NEAR(m.y, m1.y, 2e-6) << where;
        EXPECT_NEAR(m.z, m1.z, 2e-6) << where;
        EXPECT_NEAR(n.x, n1.x, 2e-6) << where;
        EXPECT_NEAR(n.y, n1.y, 2e-6) << where;
        EXPECT_NEAR(n.z, n1.z, 2e-6) << where;
        ++rebuilt;
    }
    // Shows that the loop did reach the rebuilding, which it skips for stems and for the first
    // element of each leaf.
    EXPECT_GT(rebuilt, 1000);
}

// Adds up the leaf faces of the PLY by time and holds the summary's leaf area to the sums, so the
// figure reported is that of the surface drawn.
TEST_F(GrowOutputs, SummaryLeafAreaIsTheSumOfTheLeafFaces)
{
    ASSERT_EQ(result->status, 0) << result->err;
    const Ply ply = readPly(out("plant.ply"));
    std::map<std::string, double> faceArea;  // time -> leaf faces' area
    for (const auto& f : ply.elements[1].records) {
        if (f.at("kind")[0] != 2) continue;
        char time[32];
        std::snprintf(time, sizeof time, "%g", f.at("time")[0]);
        faceArea[time] += f.at("area")[0];
    }
    const Json summary = Json::parse(readFile(out("summary.json")));
    ASSERT_EQ(summary["times"].size(), 3u);
    for (const Json& t : summary["times"]) {
        char time[32];
        std::snprintf(time, sizeof time, "%g", t["time"].get<double>());
        const double area = t["leaf_area"];
        ASSERT_GT(area, 0.0) << time;
        // The tolerance is relative, because the PLY's areas are single precision and their
        // rounding grows with the sum.
        EXPECT_NEAR(area, faceArea[time], 1e-6 * area) << time;
        // The stand has two plants, so the area per plant is half of the total.
        EXPECT_DOUBLE_EQ(t["leaf_area_per_plant"].get<double>(), area / 2.0) << time;
        // The inclination classes share out the same area.
        const Json& classes = t["leaf_inclination"]["classes"];
        ASSERT_EQ(classes.size(), 9u);
        double shares = 0.0;
        double classArea = 0.0;
        // The range starts reversed, from 90 down to 0, so that the first class with area sets
        // both ends.
        double lowest = 90.0;
        double highest = 0.0;
        for (const Json& c : classes) {
            shares += c["share"].get<double>();
            classArea += c["area"].get<double>();
            // Empty classes are passed over, or the range would always run over all nine. If only
            // the classes from 30 to 40 and from 40 to 50 degrees hold area, the mean has to lie
            // between 30 and 50.
            if (c["area"].get<double>() > 0.0) {
                lowest = std::min(lowest, c["from_deg"].get<double>());
                highest = std::max(highest, c["to_deg"].get<double>());
            }
        }
        EXPECT_NEAR(shares, 1.0, 1e-12) << time;
        EXPECT_NEAR(classArea, area, 1e-9 * area) << time;
        const double mean = t["leaf_inclination"]["mean_deg"];
        EXPECT_GE(mean, lowest) << time;
        EXPECT_LE(mean, highest) << time;
    }
    EXPECT_NE(result->out.find("leaf area per plant "), std::string::npos) << result->out;
}

// Makes a second run of the same stand with a file per time and compares each file with that
// time's part of the combined PLY.
TEST_F(GrowOutputs, PerTimeFilesHoldOneTimeEachAtTheOrigin)
{
    ASSERT_EQ(result->status, 0) << result->err;
    // A folder beside "out", not in it, because another test holds the contents of "out" to an
    // exact set.
    const fs::path perTime = *dir / "per-time";
    const RunResult r = runGrow({"--out", perTime.string(), "--formats", "ply,obj", "--per-time", "--plants",
                                 "2", "--time", "20", "--time", "50", "--time", "90"},
                                *dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const Ply all = readPly(out("plant.ply"));
    for (const char* time : {"20", "50", "90"}) {
        const Ply one = readPly(perTime / ("plant-t" + std::string(time) + ".ply"));
        std::vector<double> expected;
        // Collects the areas of this time's faces in the order of the combined file.
        for (const auto& f : all.elements[1].records) {
            char label[32];
            std::snprintf(label, sizeof label, "%g", f.at("time")[0]);
            if (label == std::string(time)) expected.push_back(f.at("area")[0]);
        }
        std::vector<double> areas;
        for (const auto& f : one.elements[1].records) {
            EXPECT_EQ(f.at("time")[0], std::stod(time));
            areas.push_back(f.at("area")[0]);
        }
        // Comparing the two lists checks number, order and value of the faces at once.
        EXPECT_EQ(areas, expected) << time;
        // Each time stands where the first time stands in the file of all times.
        double lowest = 1e30;
        // In the combined file a later time stands wholly to the right of the earlier ones. A
        // lowest x below 0 shows that this shift is gone and the plant again spreads to both sides
        // of the origin.
        for (const auto& v : one.elements[0].records) lowest = std::min(lowest, v.at("x")[0]);
        EXPECT_LT(lowest, 0.0) << time;

        tinyobj::ObjReader reader;
        tinyobj::ObjReaderConfig config;
        config.triangulate = false;
        const fs::path obj = perTime / ("plant-t" + std::string(time) + ".obj");
        // No material folder is set, so the reader looks beside the OBJ. An empty warning and
        // three materials show that the material file each OBJ names is there.
        ASSERT_TRUE(reader.ParseFromFile(obj.string(), config)) << reader.Error();
        EXPECT_EQ(reader.Warning(), "") << time;
        EXPECT_EQ(reader.GetMaterials().size(), 3u) << time;
        std::size_t faces = 0;
        for (const auto& shape : reader.GetShapes()) faces += shape.mesh.num_face_vertices.size();
        EXPECT_EQ(faces, one.elements[1].count) << time;
    }
    // With --per-time the combined files must not be written as well.
    EXPECT_FALSE(fs::exists(perTime / "plant.ply"));
    EXPECT_FALSE(fs::exists(perTime / "plant.obj"));
}

// Grows the maize example and compares its leaves with the lengths its plant file asks for. The
// example is meant to run without warnings, so both the growth run and the parameter check are
// held to that.
TEST(GrowExamples, TheMaizePlantGrowsAboveTheGroundWithItsPeakMidCanopy)
{
    const fs::path dir = freshFolder("maize");
    // The folder is a macro that must be a string literal, since it is joined to the file name by
    // the compiler.
    const std::string plantFile = PEMLO_EXAMPLES_DIR "/maize-plant.json";
    const RunResult r = runGrow({"--params", PEMLO_EXAMPLES_DIR "/maize.param", "--plant", plantFile,
                                 "--formats", "csv,summary", "--out", (dir / "out").string()},
                                dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    // Its parameter file is clean, with the plant it is meant for.
    const RunResult check =
        runCommand(quoted(PEMLO_CHECK_PROGRAM) + " --strict " + quoted(PEMLO_EXAMPLES_DIR "/maize.param") +
                       " --plant " + quoted(plantFile),
                   dir);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("0 errors, 0 warnings, 0 notes"), std::string::npos) << check.out;
    const Json summary = Json::parse(readFile(dir / "out" / "summary.json"));
    for (const Json& t : summary["times"]) {
        EXPECT_EQ(t["elements_below_ground"], 0) << t["time"];
        // Without tillers, each leaf in the table belongs to the main stem, which the sums by rank
        // below depend on.
        EXPECT_EQ(t["axes"]["tiller"], 0) << t["time"];
    }
    // The main stem's leaves at the last time, by rank, against the file's lengths.
    const plant::PlantDescription plant = plant::readPlantFile(plantFile);
    const NamedTable t = readNamedTable(dir / "out" / "elements.csv");
    // One slot for each phytomer, with rank 1 in slot 0. The ranks in the table must lie between 1
    // and the number of phytomers, as the index is not checked.
    std::vector<double> lengths(static_cast<std::size_t>(plant.mainStemPhytomers), 0.0);
    for (std::size_t row = 0; row < t.rows.size(); ++row) {
        // The run is given no --time, so 90 has to be among the times it grows by default. A
        // leaf's length is the sum of its elements' lengths.
        if (t.at(row, "time") == 90.0 && t.at(row, "kind") == 2)
            lengths[std::size_t(t.at(row, "rank")) - 1] += t.at(row, "length");
    }
    std::size_t peak = 0;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        const double fileLength = plant.leafLength.at(int(k) + 1);
        // Shrinking shortens a leaf by at most the file's length ratio.
        EXPECT_LE(lengths[k], fileLength * (1.0 + 1e-6)) << "rank " << k + 1;
        // For a length of 100 in the file, the grown leaf must measure between 95 and 100, give or
        // take the small margin for rounding.
        EXPECT_GE(lengths[k], 0.95f * fileLength * (1.0 - 1e-6)) << "rank " << k + 1;
        if (lengths[k] > lengths[peak]) peak = k;
    }
    // The index counts from 0 and the bounds are whole numbers: with 15 leaves the peak must be
    // above 5 and below 12, which is rank 7 to 12. At least three leaves are needed, or the
    // unsigned subtraction below wraps round.
    EXPECT_GT(peak, lengths.size() / 3) << "peak at rank " << peak + 1;
    EXPECT_LT(peak, lengths.size() - 3) << "peak at rank " << peak + 1;
    // Long blades: the longest more than ten times as long as it is wide.
    EXPECT_GT(lengths[peak], 10.0 * plant.leafWidth.at(int(peak) + 1));
    fs::remove_all(dir);
}

// What is passed on (the model, the page) names the parameter file by its name, not
// the folder it lies in, and the page is titled by the plant grown; the summary
// reads each host parameter the plug-in answered by its number and what it asks.
TEST(GrowExamples, ThePageAndTheModelNameTheirFilesByNameAndTheSummaryItsAnswersPlainly)
{
    // Two runs are looked at: one with named parameter and plant files, and one of the built-in
    // stand, whose titles and printed answers are different.
    const fs::path dir = freshFolder("named");
    const std::string params = PEMLO_EXAMPLES_DIR "/maize.param";
    const RunResult r =
        runGrow({"--params", params, "--plant", PEMLO_EXAMPLES_DIR "/maize-plant.json", "--formats",
                 "gltf,html,summary", "--time", "40", "--out", (dir / "out").string()},
                dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const Json gltf = Json::parse(readFile(dir / "out" / "plant.gltf"));
    EXPECT_EQ(gltf["scenes"][0]["nodes"].size(), 1u);
    // The scene lists its root by index, so the node is looked up in the node array; the parameter
    // file's name sits in that root's extras.
    const Json& root = gltf["nodes"][gltf["scenes"][0]["nodes"][0].get<int>()];
    EXPECT_EQ(root["extras"]["parameter_file"], "maize.param") << root.dump();
    const std::string page = readFile(dir / "out" / "plant.html");
    EXPECT_NE(page.find(R"("title":"Plant of maize-plant.json with maize.param")"), std::string::npos);
    EXPECT_NE(page.find(R"("parameterFile":"maize.param")"), std::string::npos);
    // Searching for the folder anywhere in the page catches a path that slips in through some
    // field other than the two checked above.
    EXPECT_EQ(page.find(PEMLO_EXAMPLES_DIR), std::string::npos) << "the page names the examples' folder";
    EXPECT_EQ(page.find("Demo plant"), std::string::npos);
    // The summary file keeps the path as given: it is what pemlo-check is run on.
    EXPECT_EQ(Json::parse(readFile(dir / "out" / "summary.json"))["parameter_file"], params);

    const RunResult stand = runGrow(
        {"--plants", "2", "--time", "20", "--formats", "html", "--out", (dir / "stand").string()}, dir);
    ASSERT_EQ(stand.status, 0) << stand.err;
    // The three lines are searched for as one text, so their indentation and order count, and
    // nothing may come between them.
    EXPECT_NE(stand.out.find("  host parameters answered for leaf axes:\n"
                             "    parameter 75: 1000000, the plug-in's fixed answer\n"
                             "    parameter 77: 0, the plug-in's fixed answer\n"),
              std::string::npos)
        << stand.out;
    EXPECT_NE(stand.out.find("    parameter 78 (tiller insertion angle): "), std::string::npos) << stand.out;
    EXPECT_EQ(stand.out.find("leaf one million"), std::string::npos) << stand.out;
    EXPECT_NE(readFile(dir / "stand" / "plant.html").find(R"("title":"Demo stand of 2 plants with )"),
              std::string::npos);
    fs::remove_all(dir);
}

// Draws four plants of different proportions and measures the rectangles of the SVG, to show that
// each view is scaled up until its width or its height reaches the limit.
TEST(GrowExamples, SvgViewsFillTheirRoomForTallAndWidePlants)
{
    const fs::path dir = freshFolder("svg-layout");
    const fs::path tall = dir / "tall.json";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the program opens it. Thirty phytomers with internodes of up to 8 make a plant
    // limited by its height.
    std::ofstream(tall)
        << R"({"main_stem": {"phytomers": 30, "internode_length": {"ranks": [1, 4, 5, 30], "values": [0.15, 0.15, 2, 8]}}})";
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"the built-in cereal", {}},
        {"a tall plant", {"--plant", tall.string(), "--time", "200"}},
        {"a maize spreading in one plane",
         {"--plant", PEMLO_EXAMPLES_DIR "/maize-plant.json", "--params", PEMLO_EXAMPLES_DIR "/maize.param"}},
        {"a wide stand", {"--plants", "9", "--time", "90"}},
    };
    // The rect's width and height of the first element with `marker` in it.
    const auto rectSize = [](const std::string& svg, const std::string& marker) {
        // Finds the marker, goes back to the start of the rect it stands in and cuts out the text
        // up to the closing of that tag.
        const std::size_t at = svg.find(marker);
        const std::size_t start = svg.rfind("<rect", at);
        const std::string rect = svg.substr(start, svg.find("/>", start) - start);
        const auto number = [&](const char* name) {
            // The space in front keeps "width" from matching inside "stroke-width". The number
            // starts after the name plus 3 characters, the space, the equals sign and the quote. A
            // missing attribute gives -1, which fails the size checks.
            const std::size_t p = rect.find(std::string(" ") + name + "=\"");
            return p == std::string::npos ? -1.0 : std::stod(rect.substr(p + std::strlen(name) + 3));
        };
        return std::pair<double, double>{number("width"), number("height")};
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // --out has to come last in this list, because the next argument added is its folder.
        for (const char* a : {"--formats", "svg", "--out"}) args.push_back(a);
        args.push_back((dir / "out").string());
        const RunResult r = runGrow(args, dir);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        const std::string svg = readFile(dir / "out" / "plant.svg");
        // The top view: a square of at least 200 px, whatever the plant's spread.
        const auto [topW, topH] = rectSize(svg, "fill=\"#f1ede3\"");
        EXPECT_EQ(topW, topH) << c.name;
        EXPECT_GE(topW, 200.0) << c.name;
        // The side view reaches its width limit, 420 px (the soil's width), or its
        // height limit, 360 px (the panel: a 34 px header, the view, 44 px of labels).
        const double soilW = rectSize(svg, "fill=\"#e9dcc3\"").first;
        const double panelH = rectSize(svg, "rx=\"10\"").second;
        EXPECT_GE(soilW, 170.0) << c.name;
        // Either limit is enough, with 0.01 allowed for rounding in the written numbers. The
        // panel's limit is 34 + 360 + 44 = 438 px, so a height above 437.99 passes.
        EXPECT_TRUE(soilW > 419.99 || panelH > 34.0 + 360.0 + 44.0 - 0.01)
            << c.name << ": " << soilW << " x " << panelH;
        // Two scale bars a time, one under each view's label.
        std::size_t bars = 0;
        // Each search starts one character past the last find, so every occurrence is counted
        // once; the panels are counted the same way by their "side view" label.
        for (std::size_t at = svg.find("length unit"); at != std::string::npos;
             at = svg.find("length unit", at + 1))
            ++bars;
        std::size_t panels = 0;
        for (std::size_t at = svg.find("side view"); at != std::string::npos;
             at = svg.find("side view", at + 1))
            ++panels;
        // One panel is drawn for each time, so a drawing of three times has to show six bars.
        EXPECT_EQ(bars, 2 * panels) << c.name;
    }
    fs::remove_all(dir);
}

// Writes a plant as text, reads that text back and writes it again; the two texts must be the
// same. A value that is dropped, rounded or read under another name would change the second one.
TEST(GrowExamples, PlantFileTextReadsBackToTheSameValues)
{
    const fs::path dir = freshFolder("plant-text");
    // The empty name stands for the built-in plant, which is not read from a file.
    for (const std::string& source : {std::string(), std::string(PEMLO_EXAMPLES_DIR "/maize-plant.json")}) {
        const plant::PlantDescription plant =
            source.empty() ? plant::PlantDescription() : plant::readPlantFile(source);
        const std::string text = plant::plantFileText(plant);
        std::ofstream(dir / "again.json") << text;
        // Text is compared with text, so the description itself needs no comparison of its own.
        EXPECT_EQ(plant::plantFileText(plant::readPlantFile((dir / "again.json").string())), text) << source;
    }
    fs::remove_all(dir);
}

TEST_F(GrowOutputs, SvgIsWellFormedAndLabelsEveryTime)
{
    ASSERT_EQ(result->status, 0) << result->err;
    // xmllint parses the file and with --noout prints nothing but errors, so its exit status tells
    // whether the SVG is well formed.
    const RunResult check =
        runCommand(quoted(PEMLO_XMLLINT) + " --noout " + quoted(out("plant.svg").string()), *dir);
    EXPECT_EQ(check.status, 0) << check.err;
    const std::string svg = readFile(out("plant.svg"));
    for (const char* t : {"t = 20", "t = 50", "t = 90"}) EXPECT_NE(svg.find(t), std::string::npos) << t;
}

// Runs without --formats and checks the exact set of files, once for a small plant and once for a
// stand large enough to change the choice.
TEST(GrowDefaults, WriteTodaysFilesAndTheGlbAboveTheSize)
{
    const fs::path dir = freshFolder("defaults");
    struct Case {
        std::vector<std::string> args;
        std::set<std::string> files;
    };
    // The second case has 400 * 620 = 248000 elements. Its set has the binary plant.glb in place
    // of plant.gltf and no plant.html.
    const Case cases[] = {
        {{}, {"plant.svg", "plant.gltf", "plant.obj", "plant.mtl", "elements.csv", "plant.html"}},
        // 400 plants of 620 elements: past the size where the glTF goes binary.
        {{"--plants", "400", "--time", "90"},
         {"plant.svg", "plant.glb", "plant.obj", "plant.mtl", "elements.csv"}},
    };
    for (const Case& c : cases) {
        const fs::path out = dir / "out";
        // Both cases write to the same folder, so it is emptied first; files left from the small
        // plant would otherwise be counted for the large stand.
        fs::remove_all(out);
        std::vector<std::string> args = c.args;
        args.push_back("--out");
        args.push_back(out.string());
        const RunResult r = runGrow(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        std::set<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(out))
            found.insert(e.path().filename().string());
        // The number of arguments tells the cases apart in a failure: 0 for the first and 4 for
        // the second.
        EXPECT_EQ(found, c.files) << c.args.size();
    }
    fs::remove_all(dir);
}

}  // namespace
