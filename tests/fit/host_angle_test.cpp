// The insertion angles a host sets: fitted by rank, written as a plant file, and grown by pemlo-grow as the
// report draws them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/fit/FitTestSupport.h"
#include "tests/support/ScratchFolderTest.h"
#include "tools/fit/Calibration.h"
#include "tools/fit/FitJson.h"
#include "tools/fit/FitReport.h"
#include "tools/fit/HostInsertion.h"

namespace {

// The known law's leaves with ranks 1 to 4; the leaves of a rank share a range of angles.
std::vector<fit::MeasuredLeaf> rankedLeaves()
{
    std::vector<fit::MeasuredLeaf> leaves = leavesFromLaw(knownLaw(), 24, 0.0);
    for (std::size_t i = 0; i < leaves.size(); ++i) leaves[i].rank = std::to_string(1 + i % 4);
    return leaves;
}

fit::CalibrationOptions quickOptions()
{
    fit::CalibrationOptions options;
    options.law.baseParameters = exampleParameters();
    options.law.knots = knownLaw().knots;
    options.law.starts = 2;
    options.law.globalEvaluations = 600;
    options.law.localEvaluations = 200;
    options.validationFolds = 0;
    return options;
}

TEST(HostAngles, OneAngleFromTheAxisFitsEachRankAndIsNoBetterThanEachLeafsOwn)
{
    const fit::Calibration c = fit::calibrate(rankedLeaves(), quickOptions());
    ASSERT_TRUE(c.anglesByRank);
    ASSERT_EQ(c.hostAxisDegrees.size(), 4u);
    for (const auto& [rank, degrees] : c.hostAxisDegrees) {
        EXPECT_GE(degrees, 0.0) << rank;
        EXPECT_LE(degrees, 180.0) << rank;
        EXPECT_EQ(std::round(degrees * 100.0) / 100.0, degrees) << "the plant file's 0.01 degree";
    }
    for (const fit::LeafOutcome& l : c.leaves) {
        // The host's angle of the leaf's rank, from the axis of a vertical stem.
        EXPECT_DOUBLE_EQ(l.atHostAngle.insertion,
                         fit::elevationFromAxisDegrees(c.hostAxisDegrees.at(l.hostGroup)));
        EXPECT_GE(l.atHostAngle.errorPercent, l.fitted.errorPercent - 1e-9) << "leaf " << l.id;
    }
    // Drawn at 55 to 79 degrees above the horizontal: 11 to 35 from the axis.
    for (const auto& [rank, degrees] : c.hostAxisDegrees) {
        EXPECT_GT(degrees, 9.0) << rank;
        EXPECT_LT(degrees, 37.0) << rank;
    }
    // Without a rank column the angles go by the data's age class.
    std::vector<fit::MeasuredLeaf> unranked = rankedLeaves();
    unranked[3].rank.clear();
    const fit::Calibration byAge = fit::calibrate(unranked, quickOptions());
    EXPECT_FALSE(byAge.anglesByRank);
    EXPECT_EQ(byAge.hostAxisDegrees.size(), 9u);  // data ages 0 to 8
}

class HostAngleGrowTest : public ScratchFolderTest {};

int runStatus(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(HostAngleGrowTest, TheReportsAnglesTypedIntoAPlantFileGrowTheLeavesTheReportDraws)
{
    const fit::Calibration c = fit::calibrate(rankedLeaves(), quickOptions());
    const std::string params = write("fitted.param", c.parameters);
    // The angles as the text report prints them, typed into a plant file by hand.
    std::ostringstream report;
    fit::printReport(report, c, quickOptions());
    std::istringstream lines(report.str());
    std::string line;
    while (std::getline(lines, line) &&
           line.rfind("insertion angles the host sets, degrees from the axis", 0) != 0) {
    }
    std::string ranks, values;
    for (int rank = 1; rank <= 4 && std::getline(lines, line); ++rank) {
        std::istringstream row(line);
        std::string group, file;
        row >> group >> file;
        ASSERT_EQ(group, std::to_string(rank) + ":") << line;
        ranks += (rank > 1 ? "," : "") + std::to_string(rank);
        values += (rank > 1 ? "," : "") + file;
    }
    const std::string typed =
        "{\"leaf\": {\"insertion_angle\": {\"ranks\": [" + ranks + "], \"values\": [" + values + "]}}}\n";
    const std::string plant = write("plant.json", typed);
    EXPECT_EQ(nlohmann::json::parse(typed), nlohmann::json::parse(fit::hostPlantFile(c)))
        << "--plant-out writes what the report prints";
    const std::string out = (dir / "grown").string();
    ASSERT_EQ(runStatus(std::string(PEMLO_GROW_PROGRAM) + " --params '" + params + "' --plant '" + plant +
                        "' --time 90 --formats csv --out '" + out + "'"),
              0);

    // The main stem's leaves: each element's base and direction, by rank.
    struct Element {
        double x, y, z, mx, my, mz, length;
    };
    std::map<int, std::vector<Element>> leaves;
    std::map<int, float> ages;
    std::ifstream csv(out + "/elements.csv");
    std::getline(csv, line);
    while (std::getline(csv, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string item; std::getline(fields, item, ',');) f.push_back(item);
        // time,plant,axis,parent,kind,kind_name,rank,element,category,axis_age,internode_age,length,diameter,x,y,z,
        // main_x,main_y,main_z
        if (f[1] != "0" || f[3] != "0" || f[4] != "2") continue;
        const int rank = std::stoi(f[6]);
        ages[rank] = std::stof(f[9]);
        leaves[rank].push_back({std::stod(f[13]), std::stod(f[14]), std::stod(f[15]), std::stod(f[16]),
                                std::stod(f[17]), std::stod(f[18]), std::stod(f[11])});
    }
    ASSERT_GE(leaves.size(), 4u);
    fit::LawModel model(c.parameters);
    std::vector<float> bends;
    for (int rank = 1; rank <= 4; ++rank) {
        const std::vector<Element>& grown = leaves.at(rank);
        double length = 0.0;
        for (const Element& e : grown) length += e.length;
        // As the report draws a leaf of this rank, age and length.
        const int elements = static_cast<int>(grown.size());
        model.bendingAngles(elements, length, ages.at(rank), bends);
        fit::Polyline drawn;
        fit::drawMidrib(bends, length, fit::elevationFromAxisDegrees(c.hostAxisDegrees.at(rank)),
                        fit::Drawing::host, drawn);
        // The grown leaf in its own vertical plane: along its first element's azimuth, and up.
        const double horizontal = std::hypot(grown[0].mx, grown[0].my);
        const double ax = grown[0].mx / horizontal, ay = grown[0].my / horizontal;
        for (int k = 0; k <= elements; ++k) {
            const Element& e = grown[static_cast<std::size_t>(std::min(k, elements - 1))];
            const double t = k == elements ? e.length : 0.0;
            const double dx = e.x + t * e.mx - grown[0].x, dy = e.y + t * e.my - grown[0].y;
            const double dz = e.z + t * e.mz - grown[0].z;
            const double tolerance = 2e-4 * length + 1e-4;
            EXPECT_NEAR(dx * ax + dy * ay, drawn[static_cast<std::size_t>(k)].x, tolerance)
                << "rank " << rank << " point " << k;
            EXPECT_NEAR(dz, drawn[static_cast<std::size_t>(k)].y, tolerance)
                << "rank " << rank << " point " << k;
            EXPECT_NEAR(dx * ay - dy * ax, 0.0, tolerance)
                << "rank " << rank << " point " << k << ": out of its plane";
        }
    }
}

}  // namespace
