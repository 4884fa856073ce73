// The plug-in's bending law drawn as the host draws a grown leaf: the forward model of the fit.
#include "tools/fit/LawModel.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "plugin/ParameterFile.h"
#include "plugin/Pemlo.h"
#include "tools/fit/Angles.h"

namespace fit {

namespace {

// The models' handlers sit on the channels under this owner, which no host uses.
char modelOwner;

std::unique_ptr<PemloPlugin> pluginFrom(const std::string& parameters)
{
    std::istringstream in(parameters);
    ParameterReadReport report;
    auto plugin = std::make_unique<PemloPlugin>(in, &modelOwner, report);
    if (report.failed()) throw std::invalid_argument(describeParameterProblem("the base parameter file", report));
    return plugin;
}

void fillTable(Pemloparameter& table, const std::vector<float>& ages, const std::vector<float>& values, bool degrees)
{
    table.points.resize(ages.size());
    for (std::size_t k = 0; k < ages.size(); ++k) {
        const float y = degrees ? static_cast<float>(static_cast<double>(values[k]) * radiansPerDegree) : values[k];
        table.points[k] = {ages[k], y};
    }
}

}  // namespace

const char* drawingName(Drawing drawing) { return drawing == Drawing::host ? "host" : "plain"; }

LawModel::LawModel(const std::string& baseParameters) : plugin_(pluginFrom(baseParameters)) {}

LawModel::~LawModel() = default;

void LawModel::set(const LawValues& law)
{
    plugin_->bendZoneCenter = law.bendZoneCenter;
    plugin_->bendZoneShare = law.bendZoneShare;
    fillTable(plugin_->bendAngle, law.knots, law.angleDegrees, true);
    fillTable(plugin_->bendZoneLength, law.knots, law.zoneLength, false);
}

void LawModel::setFromParameters(const std::string& parameters) { plugin_ = pluginFrom(parameters); }

void LawModel::bendingAngles(int elements, double length, float age, std::vector<float>& angles)
{
    // As the host places a grown leaf: every element of one length, element i at
    // i lengths from the base, the axis `elements` lengths long.
    const double elementLength = length / elements;
    const float l = static_cast<float>(elementLength);
    const float axisLength = static_cast<float>(static_cast<double>(elements) * elementLength);
    const int category = static_cast<int>(plugin_->leafMinCategory);
    angles.resize(static_cast<std::size_t>(elements));
    for (int i = 0; i < elements; ++i) {
        const float s = static_cast<float>(static_cast<double>(i) * elementLength);
        angles[static_cast<std::size_t>(i)] = plugin_->computeBending(category, s, l, axisLength, age);
    }
}

void ElementTurns::set(const std::vector<float>& angles)
{
    bends = angles;
    cosines.resize(angles.size());
    sines.resize(angles.size());
    float lastBend = 0.0f;
    double cb = 1.0;
    double sb = 0.0;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        if (angles[i] != lastBend) {
            lastBend = angles[i];
            cb = std::cos(static_cast<double>(lastBend));
            sb = std::sin(static_cast<double>(lastBend));
        }
        cosines[i] = cb;
        sines[i] = sb;
    }
}

void drawMidrib(const ElementTurns& turns, double length, double insertion, Drawing drawing, Polyline& points)
{
    const std::size_t elements = turns.bends.size();
    const double step = length / static_cast<double>(elements);
    points.resize(elements + 1);
    points[0] = {0.0, 0.0};
    // The direction turns by rotation with each bend's cosine and sine.
    double c = insertion == 0.0 ? 1.0 : std::cos(insertion);
    double s = insertion == 0.0 ? 0.0 : std::sin(insertion);
    for (std::size_t i = 0; i < elements; ++i) {
        if (turns.bends[i] != 0.0f) {
            const double cb = turns.cosines[i];
            const double sb = turns.sines[i];
            // The bending axis is main x (0, 0, -1): whichever side of the vertical
            // the element points to, a positive bend turns it down.
            const double turn = (drawing == Drawing::host && c < 0.0) ? sb : -sb;
            const double c2 = c * cb - s * turn;
            s = s * cb + c * turn;
            c = c2;
        }
        points[i + 1] = {points[i].x + step * c, points[i].y + step * s};
    }
}

void drawMidrib(const std::vector<float>& angles, double length, double insertion, Drawing drawing,
                Polyline& points)
{
    ElementTurns turns;
    turns.set(angles);
    drawMidrib(turns, length, insertion, drawing, points);
}

bool passesVertical(const std::vector<float>& angles, double insertion)
{
    // Drawn plainly the direction only falls: it lies past the vertical at a
    // bend when it starts there, or when what falls before the last bend takes it below -90 degrees.
    constexpr double quarter = 1.5707963267948966;
    double fallen = 0.0;
    double beforeLast = -1.0;
    for (float bend : angles) {
        if (bend == 0.0f) continue;
        beforeLast = fallen;
        fallen += bend;
    }
    if (beforeLast < 0.0) return false;  // no element turns
    if (std::cos(insertion) < 0.0) return true;
    return insertion - beforeLast < -quarter;
}

}  // namespace fit
