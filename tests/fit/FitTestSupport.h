// Midribs made by the plug-in's own law from known values, for the calibration tests.
#ifndef PEMLO_TESTS_FIT_FIT_TEST_SUPPORT_H
#define PEMLO_TESTS_FIT_FIT_TEST_SUPPORT_H

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/fit/LawModel.h"
#include "tools/fit/MidribData.h"

inline std::string exampleParameters()
{
    std::ifstream in(std::string(PEMLO_EXAMPLES_DIR) + "/pemlo.param");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A law with a real bending zone and bends that grow with age.
inline fit::LawValues knownLaw()
{
    fit::LawValues law;
    law.bendZoneCenter = 0.45f;
    law.bendZoneShare = 0.65f;
    law.knots = {0.0f, 8.0f};
    law.angleDegrees = {25.0f, 90.0f};
    law.zoneLength = {0.25f, 0.4f};
    return law;
}

// `count` leaves of data ages spread over 0 to 8, each drawn by `law` at its
// host age (scale x data age + offset) as the host draws it from its own
// insertion angle, one plant for every two leaves; `noise` is the standard
// deviation of the points' scatter, as a share of the length.
inline std::vector<fit::MeasuredLeaf> leavesFromLaw(const fit::LawValues& law, int count, double noise,
                                                    unsigned seed = 5, double scale = 1.0,
                                                    double offset = 0.0)
{
    fit::LawModel model(exampleParameters());
    model.set(law);
    std::mt19937 random(seed);
    std::normal_distribution<double> scatter(0.0, 1.0);
    std::vector<fit::MeasuredLeaf> leaves;
    std::vector<float> angles;
    for (int i = 0; i < count; ++i) {
        fit::MeasuredLeaf leaf;
        leaf.id = std::to_string(i + 1);
        leaf.plant = "p" + std::to_string(i / 2);
        leaf.age = 8.0f * static_cast<float>(i) / static_cast<float>(count - 1);
        leaf.where = "generated leaf " + leaf.id;
        const double length = 10.0 + (i % 5) * 3.0;
        const double insertion = (55.0 + (i % 7) * 4.0) * 0.017453292519943295;
        model.bendingAngles(30, length, static_cast<float>(scale * leaf.age + offset), angles);
        // Every element's end, so that the measured line is the drawn one.
        fit::drawMidrib(angles, length, insertion, fit::Drawing::host, leaf.points);
        for (std::size_t k = 1; k < leaf.points.size(); ++k) {
            leaf.points[k].x += noise * length * scatter(random);
            leaf.points[k].y += noise * length * scatter(random);
        }
        leaves.push_back(leaf);
    }
    return leaves;
}

// The leaves as a midrib CSV (leaf, label, plant, age, x, y), all with the label `label`.
inline void appendCsv(std::ostream& out, const std::vector<fit::MeasuredLeaf>& leaves,
                      const std::string& label)
{
    out.precision(17);
    for (const fit::MeasuredLeaf& leaf : leaves) {
        for (const fit::Point& p : leaf.points) {
            out << label << '-' << leaf.id << ',' << label << ',' << leaf.plant << ',' << leaf.age << ','
                << p.x << ',' << p.y << '\n';
        }
    }
}

#endif
