// A leaf's midrib drawn from its elements' bends as the host draws a grown leaf.
#include "model/HostMidrib.h"

#include <cmath>

namespace model {

const char* drawingName(Drawing drawing)
{
    return drawing == Drawing::host ? "host" : "plain";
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

Polyline hostMidrib(const BendLawAtAge& law, int elements, double length, double insertion)
{
    std::vector<float> angles;
    leafBends(law, elements, length, angles);
    Polyline points;
    if (angles.empty()) return {Point{}};
    drawMidrib(angles, length, insertion, Drawing::host, points);
    return points;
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

double largestElementTurn(const std::vector<float>& angles)
{
    double largest = 0.0;
    for (float bend : angles) largest = std::fmax(largest, std::fabs(static_cast<double>(bend)));
    return largest;
}

}  // namespace model
