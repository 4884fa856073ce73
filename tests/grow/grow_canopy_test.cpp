// The canopy structure in pemlo-grow's summary: its figures add up to the leaf area and the plot, the area
// as grown is the area of the same run without the shrink, and Beer's law stands beside the tracer.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/grow/GrowRun.h"

namespace {

using growtest::fs::path;
using Json = nlohmann::json;

constexpr double pi = 3.14159265358979323846;

// pemlo-grow's summary.json of a run with `args`, failing the test where the run fails.
Json summaryOf(const std::vector<std::string>& args, const path& dir)
{
    // The caller's arguments follow the fixed ones, and the output folder is the one the summary
    // is read from below. EXPECT_EQ does not stop the function, so after a failed run the parse is
    // still tried.
    std::vector<std::string> all = {"--formats", "summary", "--out", (dir / "out").string()};
    all.insert(all.end(), args.begin(), args.end());
    const growtest::RunResult r = growtest::runGrow(all, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    return Json::parse(growtest::readFile(dir / "out" / "summary.json"));
}

// The example parameter file with the shrink's ratios set to 1: the same laws, nothing shrunk.
path withoutShrink(const path& dir)
{
    std::ifstream in(std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param");
    const path file = dir / "no-shrink.param";
    std::ofstream out(file);
    // Anchored at the line's start, so "diam_ratio 0.6" becomes "diam_ratio 1" while lines that
    // begin otherwise are copied as they are. The output stream closes on return, before the
    // caller hands the path to the tool.
    const std::regex ratio("^(diam_ratio|length_ratio) .*");
    for (std::string line; std::getline(in, line);) out << std::regex_replace(line, ratio, "$1 1") << "\n";
    return file;
}

}  // namespace

// Checks the canopy figures against each other, not against stored numbers, so the test holds when
// the example plant changes but its sums must still close.
TEST(GrowCanopy, FiguresAddUpToTheLeafAreaAndThePlot)
{
    // Grid stands: 4 plants fill 2 by 2 cells, 3 leave one of the 4 empty; 40 apart.
    struct Case {
        int plants;
        double ground;
        int layers;
    };
    // A cell is 40 by 40, thus 1600. Three plants still stand on 4 cells, 6400, because the empty
    // cell counts as ground. The layer counts differ so that the sums are tried with 10, 4 and a
    // single layer.
    for (const Case c : {Case{4, 4 * 1600.0, 10}, Case{3, 4 * 1600.0, 4}, Case{1, 1600.0, 1}}) {
        const path dir = growtest::freshFolder("sums-" + std::to_string(c.plants));
        const Json s = summaryOf({"--plants", std::to_string(c.plants), "--canopy-layers",
                                  std::to_string(c.layers), "--time", "35", "--time", "90"},
                                 dir);
        for (const Json& t : s["times"]) {
            const std::string at = "plants " + std::to_string(c.plants) + " time " + t["time"].dump();
            const Json& k = t["canopy"];
            ASSERT_TRUE(k.is_object()) << at;
            EXPECT_EQ(k["leaf_area"].get<double>(), t["leaf_area"].get<double>()) << at;
            EXPECT_EQ(k["ground_area"].get<double>(), c.ground) << at;
            // The index is a quotient, so multiplying it back may differ in the last digits; the
            // two areas above have to match exactly.
            EXPECT_DOUBLE_EQ(k["leaf_area_index"].get<double>() * c.ground, k["leaf_area"].get<double>())
                << at;

            ASSERT_EQ(k["leaf_area_density"].size(), static_cast<std::size_t>(c.layers)) << at;
            // Density is leaf area per volume, so density times layer thickness, summed over the
            // layers, gives leaf area per ground area, the index.
            double lai = 0.0;
            for (const Json& l : k["leaf_area_density"])
                lai += l["density"].get<double>() * (l["top"].get<double>() - l["bottom"].get<double>());
            EXPECT_NEAR(lai, k["leaf_area_index"].get<double>(), 1e-12) << at;

            // The same distribution is given in two ways: shares that sum to 1, and densities per
            // degree that sum to 1 once each is multiplied by its class width. A share of 0.2 in a
            // class 10 degrees wide is a density of 0.02.
            double probability = 0.0, integral = 0.0;
            for (const Json& p : k["inclination_classes"]) {
                probability += p["probability"].get<double>();
                integral += p["density_per_deg"].get<double>() *
                            (p["to_deg"].get<double>() - p["from_deg"].get<double>());
            }
            EXPECT_NEAR(probability, 1.0, 1e-12) << at;
            EXPECT_NEAR(integral, 1.0, 1e-12) << at;
            EXPECT_NEAR(k["mean_tilt_deg"].get<double>(), t["leaf_inclination"]["mean_deg"].get<double>(),
                        1e-9)
                << at;

            // The Beer's law test below picks its entry by position from these nine.
            ASSERT_EQ(k["extinction"].size(), 9u) << at;
            for (const Json& r : k["extinction"]) {
                // K is G divided by the cosine of the zenith angle: at 60 degrees the cosine is
                // 0.5 and K is twice G. This holds for the faces' G and for the fitted ellipsoid's
                // alike.
                const double cosine = std::cos(r["zenith_deg"].get<double>() * pi / 180.0);
                EXPECT_NEAR(r["k"].get<double>(), r["g"].get<double>() / cosine, 1e-12) << at;
                EXPECT_NEAR(r["k_ellipsoid"].get<double>(), r["g_ellipsoid"].get<double>() / cosine, 1e-12)
                    << at;
            }
        }
    }
}

// Two runs that differ in the shrink ratios alone are compared time by time. The shrunk run's area
// as grown has to equal the leaf area that the other run really has.
TEST(GrowCanopy, AreaAsGrownIsTheAreaOfTheSameRunWithoutTheShrink)
{
    const path dir = growtest::freshFolder("as-grown");
    // With no arguments of its own, this run takes the tool's default parameters and times; the
    // other must do the same for the times to pair up by index.
    const Json shrunk = summaryOf({}, growtest::freshFolder("as-grown/shrunk"));
    const Json whole =
        summaryOf({"--params", withoutShrink(dir).string()}, growtest::freshFolder("as-grown/whole"));
    ASSERT_EQ(shrunk["times"].size(), whole["times"].size());
    // Set once a time has lost over a tenth of its area. Without it the test would also pass on
    // runs in which nothing shrinks.
    bool shrinks = false;
    for (std::size_t i = 0; i < shrunk["times"].size(); ++i) {
        const Json& a = shrunk["times"][i]["canopy"];
        const Json& b = whole["times"][i]["canopy"];
        const std::string at = "time " + shrunk["times"][i]["time"].dump();
        // Laid out again from each element's host length, the leaves come back to within the floats'
        // rounding.
        EXPECT_NEAR(a["leaf_area_as_grown"].get<double>() / b["leaf_area"].get<double>(), 1.0, 1e-7) << at;
        // With ratios of 1 the area as grown is the run's own leaf area, so the tolerance is ten
        // times tighter than above.
        EXPECT_NEAR(b["leaf_area_as_grown"].get<double>() / b["leaf_area"].get<double>(), 1.0, 1e-8) << at;
        EXPECT_EQ(a["leaf_area_shrunk"].get<double>(),
                  a["leaf_area_as_grown"].get<double>() - a["leaf_area"].get<double>())
            << at;
        // A leaf shrunk to 0.9 of its length and 0.6 of its width keeps 0.54 of its area and loses
        // 0.46, so a tenth is reached well before all leaves have shrunk.
        if (a["leaf_area_shrunk"].get<double>() > 0.1 * a["leaf_area_as_grown"].get<double>()) shrinks = true;
    }
    EXPECT_TRUE(shrinks) << "the example's shrink takes a tenth of the area by its last time";
    // Before the shrink starts nothing is taken.
    EXPECT_EQ(shrunk["times"][0]["canopy"]["leaf_area_shrunk"].get<double>(), 0.0);
}

TEST(GrowCanopy, BeerLawUnderOneSunIsOneMinusExpOfItsKTimesTheIndex)
{
    // The sun alone at 30 degrees from the zenith: Beer's law takes the faces' K at 30.
    const path dir = growtest::freshFolder("beer");
    const Json s = summaryOf({"--plants", "4", "--time", "70", "--light", "--sun-elevation", "60",
                              "--sun-azimuth", "180", "--direct-share", "1"},
                             dir);
    const Json& t = s["times"][0];
    const Json& k = t["canopy"];
    const Json& beer = t["light"]["beer_law"];
    ASSERT_TRUE(beer.is_object());
    // An elevation of 60 is a zenith angle of 30, the fourth entry. The check below stops the test
    // if the list's angles change, before a K for another angle is compared.
    const Json& at30 = k["extinction"][3];
    ASSERT_EQ(at30["zenith_deg"].get<double>(), 30.0);
    const double lai = k["leaf_area_index"].get<double>();
    EXPECT_EQ(beer["leaf_area_index"].get<double>(), lai);
    // Beer's law gives the intercepted share as 1 - exp(-K L): a K of 0.5 and an index of 2 give 1
    // - exp(-1), about 0.632.
    EXPECT_NEAR(beer["beer_faces_k"].get<double>(), 1.0 - std::exp(-at30["k"].get<double>() * lai), 1e-12);
    EXPECT_NEAR(beer["beer_ellipsoid_k"].get<double>(),
                1.0 - std::exp(-at30["k_ellipsoid"].get<double>() * lai), 1e-12);
    // The traced figures are the light section's.
    EXPECT_EQ(beer["traced"].get<double>(), t["light"]["intercepted"].get<double>());
    // `traced` is the light section's whole interception; `traced_leaves` is the part its leaf
    // ranks add up to, and the clumping index below rests on that part.
    double leaves = 0.0;
    for (const Json& rank : t["light"]["leaf_ranks"]) leaves += rank["intercepted"].get<double>();
    EXPECT_NEAR(beer["traced_leaves"].get<double>(), leaves, 1e-15);
    const double clumping = beer["clumping_index"].get<double>();
    // The clumping index is the factor on K L that makes Beer's law give the traced leaves' share.
    // If the leaves take 0.5 where Beer's law says 0.632, it is ln 0.5 over ln 0.368, about 0.69.
    // Checked as a product, it needs no division, and log1p stays accurate for small shares.
    EXPECT_NEAR(std::log1p(-leaves), clumping * std::log1p(-beer["beer_faces_k"].get<double>()), 1e-12);
}

TEST(GrowCanopy, TextSummaryLabelsEachDistributionAndRefusesNoLayers)
{
    const path dir = growtest::freshFolder("text");
    const growtest::RunResult r = growtest::runGrow(
        {"--formats", "summary", "--out", (dir / "out").string(), "--time", "50", "--light", "--plants", "4"},
        dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Each label is looked for by itself, so their order and the figures beside them are free to
    // change.
    for (const char* label :
         {"leaf area index", "as grown", "of which the shrink took",
          "probability (share of leaf area per class)", "density (per degree, integrates to 1)", "mean tilt",
          "ellipsoidal chi", "G, from the faces", "K = G / cos, from the faces", "K, of the fitted ellipsoid",
          "leaf area density", "Beer's law", "ray-traced"})
        EXPECT_NE(r.out.find(label), std::string::npos) << "no '" << label << "' in\n" << r.out;

    // Zero layers is refused as a bad argument: status 2, with the option named in the error
    // output.
    const growtest::RunResult none =
        growtest::runGrow({"--canopy-layers", "0", "--out", (dir / "x").string()}, dir);
    EXPECT_EQ(none.status, 2) << none.err;
    EXPECT_NE(none.err.find("--canopy-layers"), std::string::npos) << none.err;
}

TEST(GrowCanopy, NamedCentimetresGiveSquareMetresAndTheSameIndex)
{
    const path dir = growtest::freshFolder("units");
    const path plantFile = dir / "cm-plant.json";
    // The file names the unit and nothing else. The matching index below shows that the plant
    // itself stays as in the plain run.
    std::ofstream(plantFile) << R"({"units": {"length": "cm"}})";
    const Json plain = summaryOf({"--plants", "4", "--time", "50"}, growtest::freshFolder("units/plain"));
    const Json cm = summaryOf({"--plants", "4", "--time", "50", "--plant", plantFile.string()},
                              growtest::freshFolder("units/cm"));
    const Json& a = plain["times"][0]["canopy"];
    const Json& b = cm["times"][0]["canopy"];
    // Naming centimetres turns the output to metres: areas scale by 1e-4, heights by 0.01, and
    // density, area over volume, by 100. Four cells of 40 cm are 4 times 0.4 times 0.4, 0.64 m².
    EXPECT_EQ(b["area_unit"], "m²");
    EXPECT_EQ(b["density_unit"], "m⁻¹");
    EXPECT_EQ(b["leaf_area_index"], a["leaf_area_index"]) << "an index has no unit";
    EXPECT_NEAR(b["ground_area"].get<double>(), 4 * 0.4 * 0.4, 1e-12);
    EXPECT_NEAR(b["leaf_area"].get<double>(), a["leaf_area"].get<double>() * 1e-4, 1e-12);
    for (std::size_t i = 0; i < a["leaf_area_density"].size(); ++i) {
        const Json& la = a["leaf_area_density"][i];
        const Json& lb = b["leaf_area_density"][i];
        EXPECT_NEAR(lb["top"].get<double>(), la["top"].get<double>() * 0.01, 1e-12) << "layer " << i;
        // Compared as a ratio, so the tolerance is relative. Each layer must hold some leaf area,
        // since 0 over 0 is not a number and fails the check.
        EXPECT_NEAR(lb["density"].get<double>() / (la["density"].get<double>() * 100.0), 1.0, 1e-12)
            << "layer " << i;
    }
}
