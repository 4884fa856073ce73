// pemlo-grow --light: the light of the faces, elements, organs and canopy held to the balance of the light
// and to each other, in every file that carries it; the geometry left as it was; the options' refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "light/Sky.h"
#include "tests/grow/GrowRun.h"
#include "tests/grow/HandMadeAxis.h"
#include "tests/grow/PlyReader.h"
#include "tools/grow/OutputFormats.h"
#include "tools/grow/RunLight.h"
#include "tools/grow/StandMesh.h"
#include "tools/grow/Writers.h"

namespace {

using namespace growtest;
using Json = nlohmann::json;

// These three repeat as numbers what SetUpTestSuite passes as text to --sun-elevation,
// --sun-azimuth and --direct-share. Nothing ties the two together, so change both at once, or the
// beam bound computed from them is for another sun than the run's.
constexpr double sunElevation = 60.0;
constexpr double sunAzimuth = 150.0;
constexpr double directShare = 0.5;

// The same stand grown with the light and without, and with the light one PLY a time.
class GrowLight : public ::testing::Test {
protected:
    // Runs the program three times, once for the whole suite, because each run traces light or
    // grows a full stand. The results live behind static pointers, made here and deleted in
    // TearDownTestSuite.
    static void SetUpTestSuite()
    {
        dir = new fs::path(freshFolder("light"));
        const std::vector<std::string> stand = {"--plants", "4", "--time", "35", "--time", "70"};
        const std::vector<std::string> light = {"--light", "--sun-elevation", "60", "--sun-azimuth",
                                                "150",     "--direct-share",  "0.5"};
        // Takes the arguments by value and appends the same stand to each run, so the runs differ
        // only in light and formats and can be compared face by face.
        auto run = [&](const std::string& out, std::vector<std::string> args) {
            args.insert(args.end(), stand.begin(), stand.end());
            args.insert(args.end(), {"--out", (*dir / out).string()});
            const RunResult r = runGrow(args, *dir);
            EXPECT_EQ(r.status, 0) << out << ": " << r.err;
        };
        std::vector<std::string> lit = {"--formats", "ply,csv,glb,summary"};
        lit.insert(lit.end(), light.begin(), light.end());
        run("lit", lit);
        run("plain", {"--formats", "ply,csv,glb,summary"});
        std::vector<std::string> perTime = {"--formats", "ply", "--per-time"};
        perTime.insert(perTime.end(), light.begin(), light.end());
        run("per-time", perTime);
        // Parsed from the lit run only and shared by the tests, which read it in place; a test
        // that needs to alter it works on a copy.
        summary = new Json(Json::parse(readFile(*dir / "lit" / "summary.json")));
    }
    static void TearDownTestSuite()
    {
        // The folder goes first, while the path that names it still exists.
        fs::remove_all(*dir);
        delete summary;
        delete dir;
    }
    // The path of one file of one run: file("lit", "plant.ply") is lit/plant.ply in the suite's
    // folder.
    static fs::path file(const std::string& run, const std::string& name) { return *dir / run / name; }

    static fs::path* dir;
    static Json* summary;
};
fs::path* GrowLight::dir = nullptr;
Json* GrowLight::summary = nullptr;

// The element table as named columns of text.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    // Throws on an unknown name, so a renamed or missing column stops the test instead of letting
    // it read a neighbouring one.
    std::size_t column(const std::string& name) const
    {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == name) return i;
        }
        throw std::out_of_range("no column " + name);
    }
};

// The first line becomes the header and each later line a row. Cells stay text, so two tables can
// be compared digit for digit, and a test converts only the cells it needs as numbers.
Table readCsv(const fs::path& file)
{
    std::istringstream text(readFile(file));
    Table t;
    std::string line;
    std::getline(text, line);
    t.header = cellsOf(line);
    while (std::getline(text, line)) t.rows.push_back(cellsOf(line));
    return t;
}

// Adds up one key over a JSON array; an empty array gives 0.
double sumOf(const Json& list, const char* key)
{
    double sum = 0.0;
    for (const Json& item : list) sum += item[key].get<double>();
    return sum;
}

// The faces of `ply` at `time`, as read.
std::vector<const std::map<std::string, std::vector<double>>*> facesAt(const Ply& ply, double time)
{
    std::vector<const std::map<std::string, std::vector<double>>*> faces;
    for (const auto& f : ply.elements[1].records) {
        // The time is narrowed to float before the comparison, because the file holds it in single
        // precision and the reader widens it to double. The pointers point into `ply`, which has
        // to outlive the returned list, and they keep the file's face order.
        if (f.at("time")[0] == static_cast<float>(time)) faces.push_back(&f);
    }
    return faces;
}

// The numbers of a "light-plot" comment: time x0 y0 x1 y1 ground.
std::vector<double> plotComment(const Ply& ply, double time)
{
    for (const std::string& c : ply.comments) {
        std::istringstream words(c);
        std::string word;
        double t = 0.0;
        // Skips other comments and the plots of other times. The time itself is consumed here, so
        // the five values returned are x0, y0, x1, y1 and ground, at indices 0 to 4.
        if (!(words >> word) || word != "light-plot" || !(words >> t) || t != time) continue;
        std::vector<double> values(5);
        for (double& v : values) words >> v;
        return values;
    }
    // ADD_FAILURE marks the test as failed but lets it run on, so five zeros are returned to keep
    // the caller's indexing in range.
    ADD_FAILURE() << "no light-plot comment for time " << time;
    return std::vector<double>(5, 0.0);
}

// Adds up the same intercepted light along several paths, by plant, by leaf, by leaf rank and by
// table row, and holds each sum to the canopy's figure. Light lost or counted twice in one of the
// breakdowns shows up as a difference between them.
TEST_F(GrowLight, TheCanopysLightIsItsOrgansAndElementsLightAndWhatTheGroundDoesNotGet)
{
    const Table csv = readCsv(file("lit", "elements.csv"));
    const std::size_t timeColumn = csv.column("time");
    const std::size_t kindColumn = csv.column("kind");
    const std::size_t shareColumn = csv.column("light_intercepted_share");
    // Holds the number of times first, since the loop would pass without checking anything if the
    // list were empty.
    ASSERT_EQ((*summary)["times"].size(), 2u);
    for (const Json& t : (*summary)["times"]) {
        const Json& l = t["light"];
        const double intercepted = l["intercepted"].get<double>();
        SCOPED_TRACE("time " + t["time"].dump());
        EXPECT_GT(intercepted, 0.0);
        // Without scattering, what the faces do not intercept reaches the ground of the field.
        EXPECT_NEAR(intercepted + l["ground"].get<double>(), 1.0, 1e-9);
        // The sun's part and the sky's part split the intercepted light between them, with nothing
        // left over.
        EXPECT_NEAR(l["intercepted_direct"].get<double>() + l["intercepted_diffuse"].get<double>(),
                    intercepted, 1e-12);
        // And a leaf absorbs its absorptance of what it intercepts: 1 - 0.10 - 0.05.
        EXPECT_NEAR(l["absorbed"].get<double>(), 0.85 * intercepted, 1e-9);
        // The plants share the canopy's light; the leaves, by rank or one by one, its leaves' part.
        EXPECT_NEAR(sumOf(l["plants"], "intercepted"), intercepted, 1e-9 * intercepted);
        const double leaves = sumOf(l["leaves"], "intercepted");
        EXPECT_NEAR(sumOf(l["leaf_ranks"], "intercepted"), leaves, 1e-9 * leaves);
        // Leaves take more than half of the light but not all of it: the stems' faces intercept
        // some too, so a sum that reached the canopy's total would mean stem light had been booked
        // as leaf light.
        EXPECT_GT(leaves, 0.5 * intercepted);
        EXPECT_LT(leaves, intercepted);
        // The table's elements add up to the same, all of them to the canopy's, the leaf elements to the
        // leaves'.
        double all = 0.0;
        double leafElements = 0.0;
        for (const std::vector<std::string>& row : csv.rows) {
            // The table holds the rows of both times one after the other; without this filter each
            // sum would cover both times and come out too large.
            if (std::stod(row[timeColumn]) != t["time"].get<double>()) continue;
            const double share = std::stod(row[shareColumn]);
            all += share;
            // Kind 2 is a leaf, so this sum is compared with the leaves' part and `all` with the
            // whole canopy's.
            if (row[kindColumn] == "2") leafElements += share;
        }
        EXPECT_NEAR(all, intercepted, 1e-9 * intercepted);
        EXPECT_NEAR(leafElements, leaves, 1e-9 * leaves);
    }
}

// Works out the summary's totals again from the PLY alone: light per unit area times face area,
// summed and divided by the area of the plot the file names in its comment. The GLB is read only
// for the shift each time was given along x.
TEST_F(GrowLight, ThePlysFacesCarryTheLightTheSummaryTotalsOnThePlotItNames)
{
    const Ply ply = readPly(file("lit", "plant.ply"));
    const Glb glb = readGlb(file("lit", "plant.glb"));
    ASSERT_EQ(ply.elements.size(), 2u);
    const light::SkyDirection sun = light::sunFromAngles(sunElevation, sunAzimuth);
    const auto& vertices = ply.elements[0].records;
    std::size_t faces = 0;
    // The index pairs the summary's times with the GLB's nodes, so node i has to be the one that
    // carries time i.
    for (std::size_t i = 0; i < (*summary)["times"].size(); ++i) {
        const Json& t = (*summary)["times"][i];
        const Json& l = t["light"];
        const double time = t["time"].get<double>();
        SCOPED_TRACE("time " + t["time"].dump());
        // The plot in the file's own coordinates: shifted along x as the time's faces are.
        const double shift = glb.json["nodes"][i]["translation"][0].get<double>();
        // The numbers are compared for equality, not nearness, so the comment has to be written
        // with enough digits to read back as the same double.
        const std::vector<double> plot = plotComment(ply, time);
        EXPECT_EQ(plot[0], l["plot"]["x0"].get<double>() + shift);
        EXPECT_EQ(plot[1], l["plot"]["y0"].get<double>());
        EXPECT_EQ(plot[2], l["plot"]["x1"].get<double>() + shift);
        EXPECT_EQ(plot[3], l["plot"]["y1"].get<double>());
        EXPECT_EQ(plot[4], l["plot"]["ground"].get<double>());
        const double plotArea = (plot[2] - plot[0]) * (plot[3] - plot[1]);

        double total = 0.0;
        double direct = 0.0;
        double absorbed = 0.0;
        double sunlit = 0.0;  // the faces' area as the sun sees it, with no face shading another
        for (const auto* f : facesAt(ply, time)) {
            const double area = f->at("area")[0];
            const double sum = f->at("light_direct")[0] + f->at("light_diffuse")[0];
            // Total, direct and diffuse were each rounded to single precision on their own, so the
            // sum agrees only to a relative 1e-6. For a face without light the tolerance is 0 and
            // the total has to be exactly 0.
            EXPECT_NEAR(f->at("light_total")[0], sum, 1e-6 * sum);
            // The faces carry light per unit area; multiplying by the area makes it an amount that
            // can be added up over faces of different sizes.
            total += f->at("light_total")[0] * area;
            direct += f->at("light_direct")[0] * area;
            absorbed += f->at("light_absorbed")[0] * area;
            const std::vector<double>& corner = f->at("vertex_indices");
            double p[3][3];
            for (int c = 0; c < 3; ++c) {
                // The reader returns every property as double, the vertex indices too, hence the
                // cast before indexing.
                const auto& v = vertices[static_cast<std::size_t>(corner[c])];
                p[c][0] = v.at("x")[0];
                p[c][1] = v.at("y")[0];
                p[c][2] = v.at("z")[0];
            }
            // Two edges from the first corner; their cross product n is square to the face and
            // twice its area long. For corners (0,0,0), (1,0,0) and (0,1,0), n is (0,0,1) and the
            // face adds 0.5 * |sun.z|.
            const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                 u[0] * w[1] - u[1] * w[0]};
            // The absolute value counts a face the same whether its front or its back is turned to
            // the sun, whatever the order of its corners.
            sunlit += 0.5 * std::fabs(n[0] * sun.x + n[1] * sun.y + n[2] * sun.z);
            ++faces;
        }
        // Per unit area times area, over the plot: the summary's fractions, to the file's single precision.
        EXPECT_NEAR(total / plotArea, l["intercepted"].get<double>(), 1e-5 * l["intercepted"].get<double>());
        EXPECT_NEAR(direct / plotArea, l["intercepted_direct"].get<double>(),
                    1e-5 * l["intercepted_direct"].get<double>());
        EXPECT_NEAR(absorbed / plotArea, l["absorbed"].get<double>(), 1e-5 * l["absorbed"].get<double>());
        // The sun's beam, its share of the light over the plot, is intercepted by at most the faces'
        // area across it, less where one shades another; the rays sample it to a percent or two.
        const double beamOnFaces = directShare * sunlit / (sun.z * plotArea);
        // The upper bound leaves 3 percent for the sampling of the rays. The lower one lets
        // shading between faces take up to 70 percent of the beam, and still catches a sun that is
        // traced from a wrong direction or hardly at all.
        EXPECT_LT(direct / plotArea, 1.03 * beamOnFaces);
        EXPECT_GT(direct / plotArea, 0.3 * beamOnFaces);
    }
    // Every face of the file carries its light: there are no others.
    EXPECT_EQ(faces, ply.elements[1].count);
}

// Compares the lit run with the plain one format by format. Geometry and identity must be equal to
// the last bit, since asking for light may add data to a file but not move, reorder or drop
// anything.
TEST_F(GrowLight, TheLightLeavesTheGeometryAsItWas)
{
    // PLY: the vertices byte for byte, each face's corners and identity before its light.
    const Ply lit = readPly(file("lit", "plant.ply"));
    const Ply plain = readPly(file("plain", "plant.ply"));
    ASSERT_EQ(lit.elements[0].records, plain.elements[0].records);
    ASSERT_EQ(lit.elements[1].count, plain.elements[1].count);
    for (std::size_t f = 0; f < lit.elements[1].count; ++f) {
        // Goes through the plain file's properties, not the lit file's: the lit faces may carry
        // more, but each property of the plain ones has to be there with the same values.
        for (const auto& [name, values] : plain.elements[1].records[f])
            ASSERT_EQ(lit.elements[1].records[f].at(name), values) << "face " << f << " " << name;
    }
    // GLB: the same positions and triangles in every time's mesh.
    const Glb litGlb = readGlb(file("lit", "plant.glb"));
    const Glb plainGlb = readGlb(file("plain", "plant.glb"));
    ASSERT_EQ(litGlb.json["meshes"].size(), plainGlb.json["meshes"].size());
    for (std::size_t m = 0; m < plainGlb.json["meshes"].size(); ++m) {
        const Json& a = litGlb.json["meshes"][m]["primitives"][0];
        const Json& b = plainGlb.json["meshes"][m]["primitives"][0];
        const Json& positions = plainGlb.json["accessors"][b["attributes"]["POSITION"].get<int>()];
        const std::size_t count = positions["count"].get<std::size_t>();
        ASSERT_EQ(litGlb.json["accessors"][a["attributes"]["POSITION"].get<int>()]["count"], count);
        // Returns the 12 raw bytes of a vertex's three floats. The place is worked out for each
        // file on its own, because the light's attributes may widen the stride: with both offsets
        // 0, vertex 2 lies at byte 128 for a stride of 64 and at 160 for one of 80. The accessor's
        // byteOffset may be left out in glTF and then counts as 0.
        auto position = [](const Glb& glb, const Json& primitive, std::size_t v) {
            const Json& accessor = glb.json["accessors"][primitive["attributes"]["POSITION"].get<int>()];
            const Json& view = glb.json["bufferViews"][accessor["bufferView"].get<int>()];
            const std::size_t at = view["byteOffset"].get<std::size_t>() + accessor.value("byteOffset", 0) +
                                   v * view["byteStride"].get<std::size_t>();
            return glb.bin.substr(at, 12);
        };
        // ASSERT ends the test at the first vertex that differs, where EXPECT would print one
        // failure for each of them.
        for (std::size_t v = 0; v < count; ++v)
            ASSERT_EQ(position(litGlb, a, v), position(plainGlb, b, v)) << "mesh " << m << " vertex " << v;
        // Takes the whole buffer view of the indices as bytes, so a difference in the number of
        // triangles shows as well as one in their order.
        auto indices = [](const Glb& glb, const Json& primitive) {
            const Json& accessor = glb.json["accessors"][primitive["indices"].get<int>()];
            const Json& view = glb.json["bufferViews"][accessor["bufferView"].get<int>()];
            return glb.bin.substr(view["byteOffset"].get<std::size_t>(),
                                  view["byteLength"].get<std::size_t>());
        };
        EXPECT_EQ(indices(litGlb, a), indices(plainGlb, b)) << "mesh " << m;
    }
    // CSV: every row as it was, the light's columns after it.
    const Table litCsv = readCsv(file("lit", "elements.csv"));
    const Table plainCsv = readCsv(file("plain", "elements.csv"));
    ASSERT_EQ(litCsv.rows.size(), plainCsv.rows.size());
    // Cuts the lit header to the plain one's length before comparing. The rows below are cut the
    // same way, which needs each lit row to be at least as long as its plain one.
    EXPECT_EQ(std::vector<std::string>(litCsv.header.begin(), litCsv.header.begin() + plainCsv.header.size()),
              plainCsv.header);
    for (std::size_t r = 0; r < plainCsv.rows.size(); ++r) {
        ASSERT_EQ(std::vector<std::string>(litCsv.rows[r].begin(),
                                           litCsv.rows[r].begin() + plainCsv.rows[r].size()),
                  plainCsv.rows[r])
            << "row " << r;
    }
    // The summary: the same figures, and the light besides.
    Json litSummary = *summary;
    // Strips the light from the copy, once at the top and once in each time; what remains has to
    // equal the plain summary in full, so a new light figure stored elsewhere would fail here.
    litSummary.erase("light");
    for (Json& t : litSummary["times"]) t.erase("light");
    EXPECT_EQ(litSummary, Json::parse(readFile(file("plain", "summary.json"))));
}

// Compares two separate runs, one with all times in a single PLY and one with a file per time.
// Exact equality of the light therefore also requires the ray tracing to give the same result each
// time it is run with the same options.
TEST_F(GrowLight, EachTimesOwnPlyCarriesThatTimesLightAtTheOrigin)
{
    const Ply all = readPly(file("lit", "plant.ply"));
    for (const Json& t : (*summary)["times"]) {
        const double time = t["time"].get<double>();
        // The name is built with the program's own timeLabel, so the test follows the way times
        // are spelt in file names.
        const Ply one = readPly(file("per-time", "plant-t" + grow::timeLabel(time) + ".ply"));
        const auto faces = facesAt(all, time);
        ASSERT_EQ(one.elements[1].count, faces.size());
        // Faces are paired by position: facesAt keeps the order of the combined file, and the
        // time's own file has to write them in that same order.
        for (std::size_t f = 0; f < faces.size(); ++f) {
            for (const char* name : {"light_direct", "light_diffuse", "light_total", "light_absorbed"})
                ASSERT_EQ(one.elements[1].records[f].at(name), faces[f]->at(name)) << name << " face " << f;
        }
        const std::vector<double> plot = plotComment(one, time);
        // No shift is added here, unlike in the file of all times, since a time that has its own
        // file is not moved along x. Only x0 and x1 would show such a shift.
        EXPECT_EQ(plot[0], t["light"]["plot"]["x0"].get<double>());
        EXPECT_EQ(plot[2], t["light"]["plot"]["x1"].get<double>());
    }
}

TEST(GrowLightOptions, BadLightOptionsAreUsageErrorsThatNameWhatIsWrong)
{
    // Each case is a set of arguments and a piece of the message it must cause. Day 172 is close
    // to the June solstice, so at latitude -80 the sun stays down even at noon, while at 45 it is
    // only the late hour that puts it below the horizon.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--sun-elevation", "30"}, "--sun-elevation is a light option: give --light"},
        {{"--lone-plant"}, "--lone-plant is a light option"},
        {{"--light", "--sun-elevation", "30"}, "--sun-elevation and --sun-azimuth go together"},
        {{"--light", "--latitude", "45", "--day", "172"}, "--latitude, --day and --hour go together"},
        {{"--light", "--sun-elevation", "30", "--sun-azimuth", "0", "--latitude", "45", "--day", "172",
          "--hour", "12"},
         "not both"},
        {{"--light", "--latitude", "45", "--day", "172", "--hour", "23"}, "the sun is below the horizon"},
        {{"--light", "--latitude", "-80", "--day", "172", "--hour", "12"}, "the sun is below the horizon"},
        {{"--light", "--direct-share", "0.3"}, "--direct-share is the sun's share: give the sun too"},
        {{"--light", "--sun-elevation", "0", "--sun-azimuth", "0"}, "above 0 and at most 90"},
        {{"--light", "--sun-elevation", "91", "--sun-azimuth", "0"}, "above 0 and at most 90"},
        {{"--light", "--sun-elevation", "30", "--sun-azimuth", "0", "--direct-share", "1.5"}, "from 0 to 1"},
        {{"--light", "--latitude", "45", "--day", "400", "--hour", "12"}, "from 1 to 366"},
        {{"--light", "--sky", "cloudy"}, "--sky"},
        {{"--light", "--sky-directions", "0"}, "--sky-directions"},
        {{"--light", "--ray-density", "0"}, "a ray density is a number above 0"},
        {{"--light", "--ray-density", "nan"}, "a ray density is a number above 0"},
        {{"--light", "--scattering", "-1"}, "--scattering"},
        {{"--reflectance", "0.2"}, "--reflectance is a light option"},
        {{"--light", "--reflectance", "0.7", "--transmittance", "0.4"}, "add up to at most 1"},
        {{"--light", "--transmittance", "1.5"}, "a transmittance is from 0 to 1"},
        {{"--light", "--light-seed", "x"}, "--light-seed"},
    };
    const fs::path dir = freshFolder("light-options");
    int i = 0;
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Each case has an output folder of its own, so the check that none was made cannot be
        // upset by another case.
        const fs::path out = dir / ("out-" + std::to_string(i++));
        // Output and time are added to a copy, which leaves c.args as the text that names the case
        // in a failure.
        args.insert(args.end(), {"--out", out.string(), "--time", "20"});
        const RunResult r = runGrow(args, dir);
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        // Status 2 marks a mistake in the options; a run that is refused later, by the tracer,
        // ends with 1.
        EXPECT_EQ(r.status, 2) << line << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << line << r.err;
        EXPECT_FALSE(fs::exists(out)) << line;
    }
    // Run outside the table because it must go without the --out that the loop adds to each case.
    const RunResult noOutput = runGrow({"--light", "--no-output"}, dir);
    EXPECT_EQ(noOutput.status, 2);
    EXPECT_NE(noOutput.err.find("--no-output writes none"), std::string::npos) << noOutput.err;
    fs::remove_all(dir);
}

TEST(GrowLightOptions, AStandTheTracerRefusesStopsTheRunBeforeAnyFile)
{
    // Plants 2 apart stand on a plot of 2 by 2 that leaves reaching 20 pass by far more than its size.
    const fs::path dir = freshFolder("light-refused");
    std::ostringstream plant;
    plant << "{\"spacing\": 2}";
    const fs::path plantFile = dir / "close.json";
    {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the program reads it.
        std::ofstream(plantFile) << plant.str();
    }
    const fs::path out = dir / "out";
    const RunResult r =
        runGrow({"--light", "--plant", plantFile.string(), "--time", "90", "--out", out.string()}, dir);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("pemlo-grow: the light cannot be traced: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No file was written."), std::string::npos) << r.err;
    // The folder itself must be absent, which shows that the light is traced before any output is
    // opened.
    EXPECT_FALSE(fs::exists(out));
    // Alone on open ground the same plant is lit, and intercepts the same light whatever cell it stands on:
    // the plot only says what the fractions are fractions of.
    double power[2];
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> args = {"--light",   "--lone-plant", "--time", "90",
                                         "--formats", "summary",      "--out",  out.string()};
        // The first round grows the close-set plant and the second the built-in one, which stand
        // on cells of different size.
        if (i == 0) args.insert(args.end(), {"--plant", plantFile.string()});
        const RunResult alone = runGrow(args, dir);
        ASSERT_EQ(alone.status, 0) << alone.err;
        const Json s = Json::parse(readFile(out / "summary.json"));
        EXPECT_EQ(s["light"]["periodic"], false);
        const Json& l = s["times"][0]["light"];
        // Fraction times plot area gives the intercepted light as an amount free of the plot's
        // size: 0.5 of a plot of 4 and 0.02 of a plot of 100 are both 2.
        power[i] = l["intercepted"].get<double>() * l["plot"]["area"].get<double>();
    }
    EXPECT_NEAR(power[0], power[1], 0.01 * power[1]);
    fs::remove_all(dir);
}

// A stem and a leaf made by hand, sent to a StandMeshSink and to the PLY writer.
TEST(StandMesh, HoldsTheFacesThePlyWriterWritesInItsOrderAtTheStandsOwnPositions)
{
    // The fourth argument is the number of elements: three for the stem and four for the leaf that
    // it carries.
    const HandMadeAxis stem(0, 0, -1, 3, 20.0);
    HandMadeAxis leaf(0, 1, 0, 4, 20.0);
    // The leaf is moved in its rows, before either receiver sees them, so the mesh and the PLY get
    // the same shift.
    for (grow::ElementRow& e : leaf.elements) e.position.x = 0.25f;
    grow::StandMeshSink sink;
    grow::Stand stand;
    stand.sites = {{0.0f, 0.0f, 0.0}};
    grow::RunContext context;
    context.stand = &stand;
    context.times = {10.0, 20.0};
    context.timeSpacing = 100.0;
    const fs::path dir = freshFolder("stand-mesh");
    context.scratchFolder = dir.string();
    std::ostringstream plyBytes;
    std::unique_ptr<grow::OutputWriter> ply = grow::makePly(context, plyBytes);
    for (grow::ElementSink* s :
         {static_cast<grow::ElementSink*>(&sink), static_cast<grow::ElementSink*>(ply.get())}) {
        // The first time is left empty on purpose. It makes 20 the second time, at index 1, which
        // the PLY shifts by one timeSpacing.
        s->beginTime(10.0, 0);
        s->endTime(10.0);
        // The second time: the PLY shifts it along x, the mesh keeps the stand where it stands.
        s->beginTime(20.0, 1);
        stem.sendTo(*s);
        leaf.sendTo(*s);
        s->endTime(20.0);
    }
    // The bytes are read only after finish(), which ends the writer's work on the stream.
    ply->finish();
    const grow::StandMesh& mesh = sink.mesh();
    const Ply file = plyOf(plyBytes.str());
    ASSERT_EQ(mesh.faceCount(), file.elements[1].count);
    ASSERT_EQ(mesh.positions.size(), 3 * file.elements[0].count);
    // A stem element is a tube section of 12 triangles. A leaf element is a quad of 2, except the
    // last, which closes the tip with 1, so the whole comes to 36 + 7 = 43 faces.
    ASSERT_EQ(mesh.elementFaces, (std::vector<int>{12, 12, 12, 2, 2, 2, 1}));
    for (std::size_t v = 0; v < file.elements[0].count; ++v) {
        const auto& p = file.elements[0].records[v];
        // The shift of 100 is added in double and the sum then rounded to float, to meet the value
        // the file holds; y and z are not shifted and need no such step.
        EXPECT_EQ(static_cast<float>(mesh.positions[3 * v] + 100.0), p.at("x")[0]);
        EXPECT_EQ(mesh.positions[3 * v + 1], p.at("y")[0]);
        EXPECT_EQ(mesh.positions[3 * v + 2], p.at("z")[0]);
    }
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        const auto& r = file.elements[1].records[f];
        for (int c = 0; c < 3; ++c) EXPECT_EQ(mesh.triangles[3 * f + c], r.at("vertex_indices")[c]);
        const light::FaceIds& id = mesh.ids[f];
        // Both sides are made into lists of doubles, so one comparison covers the five ids and a
        // failure prints them all.
        EXPECT_EQ((std::vector<double>{double(id.plant), double(id.axis), double(id.element), double(id.kind),
                                       double(id.rank)}),
                  (std::vector<double>{r.at("plant")[0], r.at("axis")[0], r.at("element")[0], r.at("kind")[0],
                                       r.at("rank")[0]}));
        EXPECT_EQ(static_cast<float>(mesh.areas[f]), r.at("area")[0]);
    }
    // A single plant stands on one cell round it.
    const light::Plot one = grow::standPlot(1, 40.0);
    EXPECT_EQ(std::vector<double>({one.x0, one.y0, one.x1, one.y1}), std::vector<double>({-20, -20, 20, 20}));
    // Seven plants fill three columns of rows: two full and one of one.
    const light::Plot seven = grow::standPlot(7, 10.0);
    // The 3 + 3 + 1 plants stand on a grid of three by three cells of 10, so the plot runs from -5
    // to 25 both ways and includes the two empty cells.
    EXPECT_EQ(std::vector<double>({seven.x0, seven.y0, seven.x1, seven.y1}),
              std::vector<double>({-5, -5, 25, 25}));
    fs::remove_all(dir);
}

// The cursor hands each writer the light of its elements in the order the light pass stored them,
// and throws as soon as the two disagree. Otherwise light would end up on the wrong element
// without notice.
TEST(LightCursor, AWriterSentOtherElementsThanTheLightPassLitStops)
{
    grow::RunLight light;
    grow::TimeLight t;
    t.time = 20.0;
    // Two elements of one axis, numbered 0 and 1, to match the stem of two elements made below.
    t.elements.push_back({0, 0, 0, 0, 12, 1.0, 0.5, 0.25, 0.6, 0.01});
    t.elements.push_back({0, 0, 1, 12, 12, 1.0, 0.5, 0.25, 0.6, 0.01});
    light.times.push_back(t);
    const HandMadeAxis stem(0, 0, -1, 2, 20.0);

    grow::LightCursor cursor(&light);
    EXPECT_THROW(cursor.beginTime(35.0), std::logic_error);  // a time not lit
    cursor.beginTime(20.0);
    EXPECT_EQ(cursor.take(stem.elements[0]).element, 0);
    EXPECT_THROW(cursor.endTime(), std::logic_error);  // one element short
    // beginTime goes back to the time's first element, also after a check that threw, so each of
    // the checks starts from the same state.
    cursor.beginTime(20.0);
    EXPECT_THROW(cursor.take(stem.elements[1]), std::logic_error);  // not the element lit first
    cursor.beginTime(20.0);
    cursor.take(stem.elements[0]);
    cursor.take(stem.elements[1]);
    EXPECT_THROW(cursor.take(stem.elements[1]), std::logic_error);  // one element more
}

}  // namespace
