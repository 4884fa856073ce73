// pemlo-light held to physics on meshes made by hand (a lone square takes the irradiance over its area, a
// square shades the one under it), its scenes per time on pemlo-grow's PLY, and the program's files,
// refusals and exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>  // WEXITSTATUS
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>  // std::system
#include <cstring>  // std::memcpy
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "light/Scene.h"
#include "plant/PlantDescription.h"
#include "tests/support/ScratchFolderTest.h"
#include "tools/light/MeshLight.h"
#include "tools/light/PlyMesh.h"
#include "tools/light/ScenePlan.h"

namespace {

namespace fs = std::filesystem;
using light::LightSettings;
using lighttool::MeshLight;
using lighttool::PlotChoice;
using lighttool::PlyMesh;

// Horizontal squares, each two triangles of one plant, as an ascii PLY.
struct Square {
    // x and y give the corner with the lowest coordinates: the square runs to x + side and y +
    // side, all at height z.
    double x, y, z, side;
    int plant;
};

// Square i gets vertices 4i to 4i + 3 and faces 2i and 2i + 1, in the order given, and the tests
// index the light by these numbers. The comments go in as they are, so each one needs its own line
// break.
std::string squaresPly(const std::vector<Square>& squares, const std::string& comments = "")
{
    // Vertices and faces gather in two streams because the header states their counts ahead of
    // both, and the vertices come before the faces.
    std::ostringstream v;
    std::ostringstream f;
    // Seventeen digits bring a double back unchanged from its text, so corners such as 1.25 lose
    // nothing in the ascii file.
    v.precision(17);
    int n = 0;
    for (const Square& s : squares) {
        v << s.x << ' ' << s.y << ' ' << s.z << '\n'
          << s.x + s.side << ' ' << s.y << ' ' << s.z << '\n'
          << s.x + s.side << ' ' << s.y + s.side << ' ' << s.z << '\n'
          << s.x << ' ' << s.y + s.side << ' ' << s.z << '\n';
        // The square is cut along the diagonal from its first to its third corner, so each
        // triangle has half its area. Both run counter-clockwise seen from above.
        f << "3 " << n << ' ' << n + 1 << ' ' << n + 2 << ' ' << s.plant << '\n'
          << "3 " << n << ' ' << n + 2 << ' ' << n + 3 << ' ' << s.plant << '\n';
        n += 4;
    }
    return "ply\nformat ascii 1.0\n" + comments + "element vertex " + std::to_string(n) +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
           std::to_string(2 * squares.size()) +
           "\nproperty list uchar int vertex_indices\nproperty int plant\n" + "end_header\n" + v.str() +
           f.str();
}

LightSettings zenithSun(double share)
{
    LightSettings s;
    s.sun = light::SunAngles{90.0, 180.0};
    s.directShare = share;
    return s;
}

// The ground stays unset here; a test that needs a given height sets it on the returned choice.
PlotChoice onPlot(double x0, double y0, double x1, double y1)
{
    PlotChoice c;
    c.plot = std::array<double, 4>{x0, y0, x1, y1};
    return c;
}

// The light of a face is per unit of its area, so multiplying by the area gives what the face
// takes in all. These amounts can be added over faces of different sizes, which the light per area
// cannot.
double facePower(const MeshLight& lit, std::size_t f)
{
    return lit.faces.total(f) * lit.areas[f];
}

// The square has side 2, so an area of 4 and two faces of 2 each. Under an irradiance of 1 the
// faces must take 4 together.
TEST(LightTool, ALoneHorizontalSquareTakesTheIrradianceOverItsArea)
{
    const PlyMesh mesh = lighttool::parsePly(squaresPly({{1.0, 2.0, 0.5, 2.0, 0}}));
    PlotChoice lone;
    lone.lone = true;
    // The zenith sun alone: every ray over the square meets it.
    const MeshLight sun = lighttool::lightMesh(mesh, lone, zenithSun(1.0));
    EXPECT_EQ(sun.scenes[0].canopy.intercepted, 1.0);
    // The sum is held far tighter than the single faces are below: a ray that falls on one side of
    // the diagonal or the other changes how the two share the light, but not what they take
    // together.
    EXPECT_NEAR(facePower(sun, 0) + facePower(sun, 1), 4.0, 1e-12);
    // Any sky: a horizontal face meets the horizontal irradiance, whatever the directions.
    LightSettings sky;
    // The direct share is left at its default, and the 0.5 expected of the direct light below
    // rests on that. A low sun shows that the result does not depend on the direction.
    sky.sun = light::SunAngles{30.0, 100.0};
    sky.radiance = light::Radiance::uniform;
    sky.rayDensity = 20000.0;
    const MeshLight lit = lighttool::lightMesh(mesh, lone, sky);
    for (std::size_t f = 0; f < 2; ++f) {
        EXPECT_NEAR(lit.faces.total(f), 1.0, 0.01) << "face " << f;
        EXPECT_NEAR(lit.faces.direct[f], 0.5, 0.005) << "face " << f;
        // With the optics left at their defaults, a face absorbs 0.85 of the light it takes. This
        // is a plain product per face, hence the tolerance of rounding rather than of sampling.
        EXPECT_NEAR(lit.faces.absorbed[f], 0.85 * lit.faces.total(f), 1e-12);
    }
}

// The two squares have the same outline, plant 0 at height 1 and plant 1 at height 2. Faces 0 and
// 1 are therefore the shaded ones, 2 and 3 the lit ones.
TEST(LightTool, ASquareShadesTheOneUnderItFromTheZenithSun)
{
    const PlyMesh mesh = lighttool::parsePly(squaresPly({{1.0, 1.0, 1.0, 1.0, 0}, {1.0, 1.0, 2.0, 1.0, 1}}));
    LightSettings sun = zenithSun(1.0);
    sun.rayDensity = 10000.0;
    const MeshLight lit = lighttool::lightMesh(mesh, onPlot(0, 0, 3, 3), sun);
    ASSERT_EQ(lit.scenes.size(), 1u);
    const light::CanopyLight& c = lit.scenes[0].canopy;
    // What the plants do not intercept reaches the ground, so the two shares add up to 1 whatever
    // the number of rays.
    EXPECT_NEAR(c.intercepted + c.ground, 1.0, 1e-12);
    // Seen from the zenith the squares cover the same 1 of the plot's 9 units of area, so the
    // lower one adds nothing to the 1/9 intercepted.
    EXPECT_NEAR(c.intercepted, 1.0 / 9.0, 0.001);
    for (std::size_t f = 0; f < 2; ++f) EXPECT_LT(lit.faces.direct[f], 0.01) << "lower face " << f;
    for (std::size_t f = 2; f < 4; ++f) EXPECT_NEAR(lit.faces.direct[f], 1.0, 0.01) << "upper face " << f;
    // The sky reaches the lower square from the side; the plants add up to the plot.
    LightSettings mixedLight = zenithSun(0.5);
    mixedLight.rayDensity = 10000.0;
    const MeshLight mixed = lighttool::lightMesh(mesh, onPlot(0, 0, 3, 3), mixedLight);
    // The lower square's diffuse light could reach 0.5 at most with half the light from the sky.
    // The bound merely asks for a clear part of it, since the upper square hides much of the sky.
    EXPECT_GT(mixed.faces.diffuse[0], 0.05);
    const light::OrganTables& organs = mixed.scenes[0].organs;
    ASSERT_EQ(organs.plants.size(), 2u);
    EXPECT_NEAR(organs.plants[0].intercepted + organs.plants[1].intercepted,
                mixed.scenes[0].canopy.intercepted, 1e-12);
    // The upper plant has the same area but takes the whole direct light, so it must come out
    // ahead. This also shows that the table keeps the plants in the order of their numbers.
    EXPECT_GT(organs.plants[1].intercepted, organs.plants[0].intercepted);
}

TEST(LightTool, EachTimeIsLitOnItsOwnPlotAsIfAlone)
{
    // Two times side by side along x, ten apart, each with its plot; the later taller. The line that says
    // what the others mean, as pemlo-grow writes it, is no plot.
    const std::string comments =
        "comment light-plot <time> <x0> <y0> <x1> <y1> <ground>: the plot each time was lit on\n"
        "comment light-plot 1.5 0 0 2 2 0\ncomment light-plot 3 10 0 12 2 -0.5\n";
    std::string text =
        squaresPly({{0.5, 0.5, 1.0, 1.0, 0}, {10.5, 0.5, 1.0, 1.0, 0}, {10.5, 0.5, 2.0, 1.0, 1}}, comments);
    // The faces' times, as a property after the plant.
    text.replace(text.find("property int plant\n"), 19, "property int plant\nproperty float time\n");
    // Each face line gets its time as a last value, to match the property added to the header.
    // Faces are the lines that start with "3 ", which holds because no vertex here has x equal to
    // 3: they lie at 0.5, 1.5, 10.5 and 11.5. The first two faces belong to time 1.5, the other
    // four to time 3.
    std::string timed;
    std::istringstream lines(text);
    int face = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("3 ", 0) == 0) line += face++ < 2 ? " 1.5" : " 3";
        timed += line + "\n";
    }
    const PlyMesh mesh = lighttool::parsePly(timed);
    LightSettings settings = zenithSun(0.5);
    // An empty choice leaves the plots to the mesh's comments, which gives one scene per time.
    const MeshLight lit = lighttool::lightMesh(mesh, PlotChoice{}, settings);
    // The size is asserted, not just expected, because the next lines index the scenes and would
    // read past the end of a shorter list.
    ASSERT_EQ(lit.plan.scenes.size(), 2u);
    EXPECT_EQ(*lit.plan.scenes[0].time, 1.5);
    EXPECT_EQ(lit.plan.scenes[1].plot.x0, 10.0);
    EXPECT_EQ(lit.plan.scenes[1].plot.ground, -0.5);
    // A scene lists its faces by their number in the whole mesh, not counted from its own first
    // face.
    EXPECT_EQ(lit.plan.scenes[1].faces, (std::vector<std::size_t>{2, 3, 4, 5}));
    // Each scene balances to 1 by itself: its light is a share of what falls on its own plot, not
    // on both together.
    for (const lighttool::SceneLight& s : lit.scenes)
        EXPECT_NEAR(s.canopy.intercepted + s.canopy.ground, 1.0, 1e-12);

    // The first time alone, on the same plot: the same bits.
    const PlyMesh first = lighttool::parsePly(squaresPly({{0.5, 0.5, 1.0, 1.0, 0}}));
    const MeshLight alone = lighttool::lightMesh(first, onPlot(0, 0, 2, 2), settings);
    // Faces 0 and 1 have the same numbers in both meshes because the first time comes first. Exact
    // equality is asked for: neither the second scene nor its taller plants may change a single
    // bit of the first.
    for (std::size_t f = 0; f < 2; ++f) {
        EXPECT_EQ(lit.faces.direct[f], alone.faces.direct[f]);
        EXPECT_EQ(lit.faces.diffuse[f], alone.faces.diffuse[f]);
    }
    // --plot lights the whole mesh as one scene, and says that the comments go unused.
    const MeshLight whole = lighttool::lightMesh(mesh, onPlot(0, 0, 12, 2), settings);
    // The plot from 0 to 12 holds both times at once, so a single scene suffices although the
    // faces carry two times and the comments name two plots.
    EXPECT_EQ(whole.plan.scenes.size(), 1u);
    ASSERT_EQ(whole.plan.warnings.size(), 1u);
    EXPECT_NE(whole.plan.warnings[0].find("light-plot comments are not used"), std::string::npos);
}

// One refusal: the header comments and plot choice that lead to it, and what the error must say.
struct Refusal {
    const char* name;
    std::string comments;
    PlotChoice choice;
    // True where the command line is at fault, false where the mesh does not fit what was asked.
    // The program's exit status follows the same split: 2 for the first, 1 for the second.
    bool usage;
    // A part of the expected error text. It is left empty for the malformed comments, whose text
    // is checked in the PlyError handler instead.
    const char* message;
};

TEST(LightTool, ScenesThatCannotBeLitAreRefusedInTheMeshsNumbers)
{
    PlotChoice lone;
    lone.lone = true;
    PlotChoice loneAbove = lone;
    // The squares of the cases lie at height 1, so a ground at 1.5 would bury them.
    loneAbove.ground = 1.5;
    PlotChoice groundWithComments;
    groundWithComments.ground = 0.0;
    const Refusal cases[] = {
        {"no plot", "", PlotChoice{}, true, "no plot to light the mesh on"},
        {"a ground above the mesh", "", loneAbove, true,
         "vertex 0 at z 1 lies below the ground at 1.5: give --ground 1 or lower"},
        {"a plot that does not hold the mesh", "", onPlot(0, 0, 0.25, 0.25), false,
         "face 0 reaches to x 1 y 0, beyond the plot 0 0 to 0.25 0.25"},
        {"two plots and no time", "comment light-plot 1 0 0 4 4 0\ncomment light-plot 2 0 0 4 4 0\n",
         PlotChoice{}, false, "2 light-plot comments, but the faces carry no time"},
        {"a ground beside the comments", "comment light-plot 1 0 0 4 4 0\n", groundWithComments, true,
         "--ground goes with --plot"},
        {"a bad comment", "comment light-plot 1 0 0 4 4\n", PlotChoice{}, false, ""},
        {"a word among the numbers", "comment light-plot 1 0 0 four 4 0\n", PlotChoice{}, false, ""},
    };
    for (const Refusal& c : cases) {
        // Parsing stands outside the try block, so a mesh with a malformed light-plot comment must
        // still parse. The refusal has to come from lightMesh, when it reads the plots.
        const PlyMesh mesh =
            lighttool::parsePly(squaresPly({{0.0, 0.0, 1.0, 1.0, 0}, {2.0, 0.0, 1.0, 1.0, 1}}, c.comments));
        try {
            lighttool::lightMesh(mesh, c.choice, zenithSun(1.0));
            // Reached when nothing was thrown. ADD_FAILURE does not leave the loop, so the
            // remaining cases still run.
            ADD_FAILURE() << c.name << ": lit";
        } catch (const lighttool::SceneError& e) {
            EXPECT_EQ(e.usage, c.usage) << c.name;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        } catch (const lighttool::PlyError& e) {
            // A case that names a message expects a SceneError, so it fails here if it ends in a
            // PlyError.
            EXPECT_EQ(std::string(c.message), "") << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("header line 3: a light-plot comment reads"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(LightTool, FacesOfNoAreaTakeNoLightAndKeepTheOthersNumbers)
{
    // A triangle whose corners lie on one line first, then two stacked squares.
    std::string text = squaresPly({{0.0, 0.0, 1.0, 1.0, 0}, {0.0, 0.0, 2.0, 1.0, 1}});
    // The face count in the header has to grow with the face inserted below, or the file would not
    // match its header.
    text.replace(text.find("element face 4"), 14, "element face 5");
    const std::size_t faces = text.find("3 0 1 2 0\n");
    // Naming vertex 1 twice makes the triangle a line. It goes in front of the others and shifts
    // the squares' faces to 1 to 4, so an index that skipped it would show in the checks below.
    text.insert(faces, "3 0 1 1 2\n");
    const PlyMesh mesh = lighttool::parsePly(text);
    const MeshLight lit = lighttool::lightMesh(mesh, onPlot(0, 0, 1, 1), zenithSun(1.0));
    EXPECT_EQ(lit.plan.withoutArea, 1u);
    // The face without area is left out of the scene, yet the others keep their mesh numbers: the
    // list starts at 1, not 0.
    EXPECT_EQ(lit.plan.scenes[0].faces, (std::vector<std::size_t>{1, 2, 3, 4}));
    EXPECT_EQ(lit.areas[0], 0.0);
    // The light arrays still have an entry for the face left out, and it is exactly zero.
    EXPECT_EQ(lit.faces.total(0), 0.0);
    EXPECT_NEAR(facePower(lit, 3) + facePower(lit, 4), 1.0, 1e-12);  // the upper square takes it all

    // The tracer's refusal names the face as the mesh numbers it.
    try {
        lighttool::lightMesh(mesh, onPlot(5, 5, 5.1, 5.1), zenithSun(1.0));
        ADD_FAILURE() << "lit a mesh far off its plot";
    } catch (const lighttool::SceneError& e) {
        // Face 0 is off the plot as well but takes no part. The first face traced is face 1 of the
        // mesh, and a number counted within the scene would read 0. A result of 0 from rfind means
        // the message starts with this text.
        EXPECT_EQ(std::string(e.what()).rfind("face 1 reaches to x 0 y 0, beyond the plot", 0), 0u)
            << e.what();
        EXPECT_FALSE(e.usage);
    }
}

// ---------------------------------------------------------------- the program

struct ProgramRun {
    // The program's exit status, or -1 if it did not end by exiting, for instance when a signal
    // stopped it.
    int status;
    std::string out;
    std::string err;
};

// Wraps a word in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'. An empty word becomes '', so an empty argument
// still reaches the program.
std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads in binary mode so that PLY records keep their bytes. A file that cannot be opened gives an
// empty string, which the callers' comparisons then have to catch.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LightProgram : public ScratchFolderTest {
protected:
    // Runs a program through the shell and returns its status with what it printed. Both output
    // files are overwritten by the next run, so their text is read before returning.
    ProgramRun run(const std::string& program, const std::vector<std::string>& args)
    {
        std::string command = quoted(program);
        for (const std::string& a : args) command += " " + quoted(a);
        const fs::path out = dir / "stdout.txt";
        const fs::path err = dir / "stderr.txt";
        // The shell does the redirection, so both paths are quoted like the arguments. Input from
        // /dev/null keeps a program that reads it from waiting for a terminal.
        const int raw = std::system(
            (command + " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null").c_str());
        // std::system returns a wait status, not the exit status, so the macros have to take it
        // apart.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
    }
    ProgramRun light(const std::vector<std::string>& args) { return run(PEMLO_LIGHT_PROGRAM, args); }
};

// A mesh as a binary PLY of `format` with the properties of `mesh` that the light tool reads.
std::string binaryPly(const PlyMesh& mesh, const char* format, bool big)
{
    std::string header = std::string("ply\nformat ") + format + " 1.0\nelement vertex " +
                         std::to_string(mesh.vertexCount()) +
                         "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                         std::to_string(mesh.triangleCount()) +
                         "\nproperty list uchar int vertex_indices\nproperty int plant\nend_header\n";
    // Appends the bytes of a value as they lie in memory, reversed for the big-endian format. This
    // counts on a little-endian host.
    const auto put = [&](const void* value, std::size_t size) {
        std::string b(static_cast<const char*>(value), size);
        if (big) std::reverse(b.begin(), b.end());
        header += b;
    };
    for (const float p : mesh.positions) put(&p, 4);
    for (std::size_t f = 0; f < mesh.triangleCount(); ++f) {
        // The corner count is a single byte, as the uchar in the header says, so it has no byte
        // order and bypasses put.
        header += '\3';
        for (int c = 0; c < 3; ++c) {
            const int v = static_cast<int>(mesh.triangles[3 * f + c]);
            put(&v, 4);
        }
        put(&mesh.ids[f].plant, 4);
    }
    return header;
}

// A float face property of a binary little-endian PLY whose vertices hold scalars alone and whose faces
// are triangles, read by its place in the record as the header lays it out.
std::vector<float> faceFloats(const std::string& ply, const std::string& name)
{
    const std::map<std::string, std::size_t> sizes{{"char", 1}, {"uchar", 1}, {"short", 2}, {"ushort", 2},
                                                   {"int", 4},  {"uint", 4},  {"float", 4}, {"double", 8}};
    std::istringstream header(ply.substr(0, ply.find("end_header\n")));
    std::size_t vertices = 0, vertexSize = 0, faces = 0, faceSize = 0, at = 0;
    bool inFaces = false, found = false;
    for (std::string line; std::getline(header, line);) {
        std::istringstream words(line);
        std::string key, a, b, c, d;
        // The words fall differently by kind of line: an element has its name in a and its count
        // in b, a scalar property its type in a and its name in b, a list its two types in b and
        // c. Comment lines match no key and are passed over.
        words >> key >> a >> b >> c >> d;
        if (key == "element") {
            inFaces = a == "face";
            (inFaces ? faces : vertices) = std::stoul(b);
        } else if (key == "property" && a == "list") {
            // A list record is its count followed by three indices, so "uchar int" takes 1 + 3 * 4
            // = 13 bytes.
            faceSize += sizes.at(b) + 3 * sizes.at(c);
        } else if (key == "property") {
            // The offset is noted before this property's own size is added. After the 13 bytes of
            // the corner list and a 4-byte plant, the next property starts at 17.
            if (inFaces && b == name) at = faceSize, found = true;
            (inFaces ? faceSize : vertexSize) += sizes.at(a);
        }
    }
    EXPECT_TRUE(found) << "no face property " << name;
    // The 11 is the length of "end_header" with its line break. The face records begin after that
    // and after the vertex records.
    const std::size_t data = ply.find("end_header\n") + 11 + vertices * vertexSize;
    // The computed layout must account for the file to the byte; a property counted with the wrong
    // size would show here before wrong values are read.
    EXPECT_EQ(ply.size(), data + faces * faceSize);
    // An unknown property gives an empty list, so nothing is read from a wrong place and the
    // callers' size checks fail.
    std::vector<float> values(found ? faces : 0);
    // The values are copied out with memcpy because a record of odd length leaves them at
    // addresses not aligned for a float.
    for (std::size_t f = 0; f < values.size(); ++f)
        std::memcpy(&values[f], ply.data() + data + f * faceSize + at, 4);
    return values;
}

TEST_F(LightProgram, AsciiAndBinaryOfOneMeshGiveTheSameBits)
{
    // These coordinates are exact in a float, so the binary files carry the very corners the ascii
    // text states, and the areas below can be compared for equality.
    const std::string ascii = squaresPly({{1.0, 1.0, 1.0, 1.0, 0}, {1.25, 0.75, 2.0, 0.5, 1}});
    const PlyMesh mesh = lighttool::parsePly(ascii);
    const std::vector<std::string> inputs{write("m.ply", ascii),
                                          write("little.ply", binaryPly(mesh, "binary_little_endian", false)),
                                          write("big.ply", binaryPly(mesh, "binary_big_endian", true))};
    std::vector<std::string> plys;
    std::vector<std::string> tables;
    for (const std::string& input : inputs) {
        // The second input runs on one thread and the others on three, so equal files also show
        // that the thread count does not change the light. The seed is fixed so that the runs draw
        // alike.
        const ProgramRun r = light({input, "--plot", "0", "0", "3", "3", "--sun-elevation", "40",
                                    "--sun-azimuth", "200", "--scattering", "2", "--seed", "9", "--threads",
                                    input == inputs[1] ? "1" : "3", "--out", (dir / "out").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The outputs are named after the input's stem, so the three runs share a folder without
        // overwriting each other.
        const std::string stem = fs::path(input).stem().string();
        plys.push_back(readFile(dir / "out" / (stem + "-lit.ply")));
        tables.push_back(readFile(dir / "out" / (stem + "-light.csv")));
        EXPECT_NE(r.out.find("written: " + (dir / "out" / (stem + "-lit.ply")).string()), std::string::npos)
            << r.out;
    }
    EXPECT_EQ(plys[0], plys[1]);
    EXPECT_EQ(plys[0], plys[2]);
    EXPECT_EQ(tables[0], tables[1]);
    EXPECT_EQ(tables[0], tables[2]);

    // The written PLY reads back with the mesh and its light per face: light_total at its place.
    const PlyMesh lit = lighttool::parsePly(plys[0]);
    EXPECT_EQ(lit.positions, mesh.positions);
    EXPECT_EQ(lit.triangles, mesh.triangles);
    EXPECT_EQ(lit.ids[3].plant, 1);
    std::istringstream csv(tables[0]);
    std::string line;
    std::getline(csv, line);
    // This mesh has no times, so the table has no time column; the table of a timed mesh has one
    // before the area.
    EXPECT_EQ(line,
              "face,source_face,plant,axis,element,kind,rank,area,light_direct,light_diffuse,light_total,"
              "light_absorbed");
    std::vector<std::vector<std::string>> rows;
    while (std::getline(csv, line)) {
        rows.emplace_back();
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) rows.back().push_back(cell);
    }
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<float> totals = faceFloats(plys[0], "light_total");
    ASSERT_EQ(totals.size(), 4u);
    for (std::size_t f = 0; f < 4; ++f) {
        // Column 10 is light_total. Equality asks that the table's text has enough digits to read
        // back as the very float in the PLY.
        EXPECT_EQ(totals[f], std::stof(rows[f][10])) << "face " << f;
        // Half of each square's area: 1 * 1 / 2 = 0.5 for the first and 0.5 * 0.5 / 2 = 0.125 for
        // the second.
        EXPECT_EQ(std::stod(rows[f][7]), f < 2 ? 0.5 : 0.125);
    }
}

// The leaves' optics reach the tracer: with scattering, a white leaf (all reflected or let through)
// absorbs nothing, a black one (nothing reflected or let through) absorbs what it intercepts.
TEST_F(LightProgram, WhiteLeavesAbsorbNothingAndBlackOnesWhatTheyIntercept)
{
    const std::string mesh = write("m.ply", squaresPly({{1.0, 1.0, 1.0, 1.0, 0}, {1.25, 0.75, 2.0, 0.5, 1}}));
    struct Case {
        const char* name;
        // The optics are kept as text because the same characters go to the command line and are
        // looked for in the output.
        const char* reflectance;
        const char* transmittance;
    } cases[] = {{"white", "0.5", "0.5"}, {"black", "0", "0"}};
    for (const Case& c : cases) {
        const fs::path out = dir / c.name;
        const ProgramRun r =
            light({mesh, "--plot", "0", "0", "3", "3", "--sun-elevation", "40", "--sun-azimuth", "200",
                   "--scattering", "3", "--reflectance", c.reflectance, "--transmittance", c.transmittance,
                   "--out", out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("reflectance ") + c.reflectance), std::string::npos) << r.out;
        const std::vector<float> total = faceFloats(readFile(out / "m-lit.ply"), "light_total");
        const std::vector<float> absorbed = faceFloats(readFile(out / "m-lit.ply"), "light_absorbed");
        ASSERT_EQ(total.size(), 4u) << c.name;
        for (std::size_t f = 0; f < total.size(); ++f) {
            // The tolerance below scales with the light taken, so a face without light would pass
            // for both kinds of leaf and prove nothing.
            ASSERT_GT(total[f], 0.0f) << c.name << " face " << f;
            EXPECT_NEAR(absorbed[f], std::string(c.name) == "white" ? 0.0f : total[f], 1e-6f * total[f])
                << c.name << " face " << f;
        }
    }
}

TEST_F(LightProgram, PemloGrowsPlyIsLitTimeByTime)
{
    // Both runs grow the same stand at the same times: one puts the two times side by side in a
    // single file, the other writes a file for each.
    const std::vector<std::string> grow{"--plants", "4", "--time", "30", "--time", "60", "--formats", "ply"};
    std::vector<std::string> args = grow;
    args.insert(args.end(), {"--out", (dir / "both").string()});
    ASSERT_EQ(run(PEMLO_GROW_PROGRAM, args).status, 0);
    args = grow;
    args.insert(args.end(), {"--per-time", "--out", (dir / "each").string()});
    ASSERT_EQ(run(PEMLO_GROW_PROGRAM, args).status, 0);

    // The plot of each time: pemlo-grow's comments, or, from a pemlo-grow that writes none, the stand's
    // cells shifted along x as the times are.
    std::string both = readFile(dir / "both" / "plant.ply");
    if (both.find("comment light-plot ") == std::string::npos) {
        // The 8 skips "along x " itself, and std::stod then reads the number that follows and
        // stops at the first character that does not belong to it.
        const std::string apart = both.substr(both.find("along x ") + 8);
        const double spacing = std::stod(apart);
        // Four plants stand two by two, so the plot is a grid of 2 by 2 cells at the default
        // spacing.
        const light::Plot cells = light::gridPlot(2, 2, plant::PlantDescription{}.plantSpacing);
        std::ostringstream comments;
        comments.precision(17);
        for (int t = 0; t < 2; ++t) {
            comments << "comment light-plot " << (t == 0 ? 30 : 60) << ' ' << cells.x0 + t * spacing << ' '
                     << cells.y0 << ' ' << cells.x1 + t * spacing << ' ' << cells.y1 << " 0\n";
        }
        // The lines have to go inside the header, and are written back to disk because both the
        // library and the program read the file again below.
        both.insert(both.find("element vertex"), comments.str());
        write("both/plant.ply", both);
    }
    const PlyMesh mesh = lighttool::readPlyFile((dir / "both" / "plant.ply").string());
    const std::vector<lighttool::LightPlotComment> plots = lighttool::lightPlotComments(mesh.comments);
    ASSERT_EQ(plots.size(), 2u);
    LightSettings settings;
    settings.sun = light::SunAngles{50.0, 150.0};
    const MeshLight lit = lighttool::lightMesh(mesh, PlotChoice{}, settings);
    ASSERT_EQ(lit.plan.scenes.size(), 2u);
    // The two scenes share out the mesh without a face left over, so no face lacks a time's plot
    // or an area.
    EXPECT_EQ(lit.plan.scenes[0].faces.size() + lit.plan.scenes[1].faces.size(), mesh.triangleCount());

    // Each time lit from its own file, at the origin, on the same plot moved with it.
    for (int t = 0; t < 2; ++t) {
        const lighttool::Scene& scene = lit.plan.scenes[t];
        const light::CanopyLight& together = lit.scenes[t].canopy;
        EXPECT_NEAR(together.intercepted + together.ground, 1.0, 1e-12);
        EXPECT_GT(together.intercepted, 0.0);
        const PlyMesh alone =
            lighttool::readPlyFile((dir / "each" / (t == 0 ? "plant-t30.ply" : "plant-t60.ply")).string());
        // Equal counts let face f of the single file stand for scene.faces[f] of the joint one;
        // the comparison below relies on both files listing the faces in the same order.
        ASSERT_EQ(alone.triangleCount(), scene.faces.size());
        // The distance between this time's plot and the first one's: 0 for the first time, the
        // offset along x for the second. Taking it off puts the plot back where the single file
        // has its plants.
        const double shift = scene.plot.x0 - plots[0].plot.x0;
        PlotChoice choice =
            onPlot(scene.plot.x0 - shift, scene.plot.y0, scene.plot.x1 - shift, scene.plot.y1);
        choice.ground = scene.plot.ground;
        const MeshLight own = lighttool::lightMesh(alone, choice, settings);
        if (t == 0) {
            // The first time stands at the origin in both files: the same faces give the same bits.
            for (std::size_t f = 0; f < scene.faces.size(); ++f) {
                ASSERT_EQ(lit.faces.direct[scene.faces[f]], own.faces.direct[f]) << "face " << f;
                ASSERT_EQ(lit.faces.diffuse[scene.faces[f]], own.faces.diffuse[f]) << "face " << f;
            }
        }
        // Bits cannot be asked of the second time, whose corners were rounded to floats at another
        // place along x, so the intercepted light is held to 0.2 percent.
        EXPECT_NEAR(own.scenes[0].canopy.intercepted, together.intercepted, 0.002 * together.intercepted);
    }

    // The program on it: a row per face, the times in the table.
    const ProgramRun r =
        light({(dir / "both" / "plant.ply").string(), "--sun-elevation", "50", "--sun-azimuth", "150"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("time 30: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("time 60: "), std::string::npos) << r.out;
    const std::string table = readFile(dir / "both" / "plant-light.csv");
    // One line per face plus the column names.
    EXPECT_EQ(static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')),
              mesh.triangleCount() + 1);
    EXPECT_EQ(table.rfind("face,source_face,plant,axis,element,kind,rank,time,area,", 0), 0u);
    const PlyMesh written = lighttool::readPlyFile((dir / "both" / "plant-lit.ply").string());
    // Times and plot comments survive in the lit file, so it still says which face belongs to
    // which time and plot.
    EXPECT_EQ(written.times, mesh.times);
    EXPECT_EQ(lighttool::lightPlotComments(written.comments).size(), 2u);
}

TEST_F(LightProgram, GivesTheLightPemloGrowTracesOnItsOwnPly)
{
    // pemlo-grow --light writes each face's light and each time's plot; lit again with the same light
    // here, the first time, at the origin in the file as in pemlo-grow's pass, gets the same floats.
    const ProgramRun grown = run(
        PEMLO_GROW_PROGRAM, {"--plants", "4", "--time", "30", "--time", "60", "--formats", "ply", "--light",
                             "--sun-elevation", "50", "--sun-azimuth", "150", "--out", dir.string()});
    ASSERT_EQ(grown.status, 0) << grown.err;
    const ProgramRun r =
        light({(dir / "plant.ply").string(), "--sun-elevation", "50", "--sun-azimuth", "150"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string theirs = readFile(dir / "plant.ply");
    const std::string ours = readFile(dir / "plant-lit.ply");
    const PlyMesh mesh = lighttool::parsePly(theirs);
    // Counts the faces of time 30 and uses the count as the index where time 60 begins, which
    // needs the file to list the first time's faces first.
    const std::size_t first =
        static_cast<std::size_t>(std::count(mesh.times.begin(), mesh.times.end(), 30.0));
    // With no face at time 30 the exact comparison below would loop over nothing and pass.
    ASSERT_GT(first, 0u);
    for (const char* name : {"light_direct", "light_diffuse", "light_total", "light_absorbed"}) {
        const std::vector<float> a = faceFloats(theirs, name);
        const std::vector<float> b = faceFloats(ours, name);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t f = 0; f < first; ++f) ASSERT_EQ(a[f], b[f]) << name << " of face " << f;
        // The second time lies 180.8 along x in the file, its corners rounded to floats there (to 8e-6
        // instead of 1e-6): the same rays meet faces whose areas differ in their last bits, and the few
        // rays passing within that rounding of an edge may meet another face. The tracer lays its rays
        // relative to the plot, so the light is otherwise the same.
        double later = 0.0;
        double laterOurs = 0.0;
        std::size_t apart = 0;
        for (std::size_t f = first; f < a.size(); ++f) {
            later += a[f];
            laterOurs += b[f];
            // The difference is measured against the larger of the two values. Two zeros are not
            // counted as apart, since 0 is not greater than 0.
            if (std::fabs(a[f] - b[f]) > 1e-4 * std::max(std::fabs(a[f]), std::fabs(b[f]))) ++apart;
        }
        EXPECT_NEAR(laterOurs, later, 1e-4 * later) << name << ": the second time's faces in all";
        // Fewer than one face in fifty may differ: of 1000 later faces, at most 19.
        EXPECT_LT(apart, (a.size() - first) / 50) << name << ": faces more than 1e-4 apart";
    }
}

// A command line with the exit status it must give and a part of the error text. Status 2 stands
// for a wrong command line, 1 for files or meshes that cannot be used.
struct Misuse {
    std::vector<std::string> args;
    int status;
    std::string message;
};

TEST_F(LightProgram, MisuseAndBadFilesGiveTheirStatus)
{
    const std::string mesh = write("m.ply", squaresPly({{0.0, 0.0, 1.0, 1.0, 0}}));
    // The header is well formed but declares no elements, so the file opens and is refused for its
    // content, unlike the missing file among the cases.
    const std::string broken = write("broken.ply", "ply\nformat ascii 1.0\nend_header\n");
    // The cases without --out would write beside m.ply if they got that far, which the check after
    // the loop relies on. The -1 in the second --plot has to be taken as a number, not as an
    // option, to get the message about the rectangle.
    const Misuse cases[] = {
        {{}, 2, "MESH is required"},
        {{mesh}, 2, "no plot to light the mesh on"},
        {{mesh, "--plot", "0", "0", "1"}, 2, "--plot"},
        {{mesh, "--plot", "0", "0", "-1", "1"}, 2, "--plot X0 Y0 X1 Y1 is a rectangle"},
        {{mesh, "--ground", "0"}, 2, "--ground goes with --plot or --lone"},
        {{mesh, "--lone", "--direct-share", "0.3"}, 2, "--direct-share is the sun's share"},
        {{mesh, "--lone", "--sun-azimuth", "90"}, 2, "--sun-elevation and --sun-azimuth go together"},
        {{mesh, "--lone", "--sun-elevation", "0", "--sun-azimuth", "90"}, 2, "above the horizon"},
        {{mesh, "--lone", "--sun-elevation", "30", "--sun-azimuth", "90", "--day", "100"}, 2, "not both"},
        {{mesh, "--lone", "--latitude", "45", "--day", "100"}, 2, "--latitude, --day and --hour go together"},
        {{mesh, "--lone", "--latitude", "60", "--day", "355", "--hour", "1"},
         2,
         "the sun is below the horizon"},
        {{mesh, "--lone", "--sky", "cloudy"}, 2, "--sky"},
        {{mesh, "--lone", "--ray-density", "0"}, 2, "a ray density is a number above 0"},
        {{mesh, "--lone", "--reflectance", "0.7", "--transmittance", "0.4"}, 2, "add up to at most 1"},
        {{mesh, "--lone", "--reflectance", "-0.1"}, 2, "--reflectance"},
        {{mesh, "--lone", "--out", ""}, 2, "--out needs a folder name"},
        {{(dir / "none.ply").string(), "--lone"}, 1, "cannot be opened"},
        {{broken, "--lone"}, 1, "the mesh '" + broken + "': the file has no vertex element"},
        {{mesh, "--plot", "5", "5", "5.5", "5.5"}, 1, "beyond the plot"},
    };
    for (const Misuse& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " " + a;
        const ProgramRun r = light(c.args);
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << line << ": " << r.err;
        // A refused run prints nothing on standard output, so errors do not mix with results.
        EXPECT_EQ(r.out, "") << line;
    }
    EXPECT_FALSE(fs::exists(dir / "m-lit.ply"));

    // An output that is the input under another name is refused, and the input kept.
    fs::create_hard_link(mesh, dir / "m-light.csv");
    // The table would be named m-light.csv, now a second name for the mesh's own data, so writing
    // it would overwrite the input. Comparing path names alone would not notice this.
    const ProgramRun r = light({mesh, "--lone"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("m-light.csv"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(mesh), squaresPly({{0.0, 0.0, 1.0, 1.0, 0}}));
    // The lit PLY has no clash of its own, yet must be absent too: the refusal leaves no partial
    // set of results.
    EXPECT_FALSE(fs::exists(dir / "m-lit.ply"));
}

}  // namespace
