// Plane polylines of midribs: length, resampling at fractions of length, best turn about the base.
#include "tools/fit/Midrib.h"

#include <algorithm>
#include <cmath>

namespace fit {

// Measures, resamples, compares and turns plane polylines. The two samplers bring lines of
// differing point counts to one common count, after which bestTurn and squaredDistance can pair
// them index by index; both take the count from their first argument, so the second must be at
// least as long. Turns are about the origin, so lines to be compared should have their base there.
// Sampling needs a line of at least two points and an output object other than the line itself.
double polylineLength(const Polyline& line)
{
    double length = 0.0;
    for (std::size_t k = 1; k < line.size(); ++k)
        length += std::hypot(line[k].x - line[k - 1].x, line[k].y - line[k - 1].y);
    return length;
}

void sampleEvenly(const Polyline& line, int count, Polyline& samples)
{
    samples.resize(static_cast<std::size_t>(count));
    const double total = polylineLength(line);
    std::size_t segment = 1;
    double before = 0.0;  // length up to the start of `segment`
    for (int k = 0; k < count; ++k) {
        // A total of 10 and a count of 5 give the targets 0, 2.5, 5, 7.5 and 10. A count of 1
        // takes the tip, which also avoids dividing by zero.
        const double target = count == 1 ? total : total * k / (count - 1);
        double piece =
            std::hypot(line[segment].x - line[segment - 1].x, line[segment].y - line[segment - 1].y);
        // The targets grow with k, so the walk only moves forward and the line is passed once. It
        // stops at the last segment even when rounding leaves the target a little beyond the
        // summed length.
        while (before + piece < target && segment + 1 < line.size()) {
            before += piece;
            ++segment;
            piece = std::hypot(line[segment].x - line[segment - 1].x, line[segment].y - line[segment - 1].y);
        }
        // A segment of zero length gives 0 instead of 0/0; the clamp keeps rounding from placing a
        // sample outside its segment.
        const double t = piece > 0.0 ? std::fmin(std::fmax((target - before) / piece, 0.0), 1.0) : 0.0;
        const Point& a = line[segment - 1];
        const Point& b = line[segment];
        samples[static_cast<std::size_t>(k)] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    }
}

namespace {

// Where each sample falls on a line of equal segments: the segment and the
// share of it. The same for every drawn midrib of one cut, so it is kept.
struct EqualSegmentPlaces {
    std::size_t segments = 0;
    int count = 0;
    std::vector<std::size_t> segment;
    std::vector<double> share;
};

const EqualSegmentPlaces& equalSegmentPlaces(std::size_t segments, int count)
{
    // One entry per thread needs no lock, but the next call on the same thread with other
    // arguments overwrites what the returned reference shows.
    thread_local EqualSegmentPlaces places;
    if (places.segments == segments && places.count == count) return places;
    places.segments = segments;
    places.count = count;
    places.segment.resize(static_cast<std::size_t>(count));
    places.share.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const double place =
            count == 1 ? static_cast<double>(segments) : static_cast<double>(segments) * k / (count - 1);
        // With 4 segments and 3 samples the places are 0, 2 and 4. The last is held to segment 3
        // with share 1, since no segment 4 exists.
        const std::size_t i = std::min(static_cast<std::size_t>(place), segments - 1);
        places.segment[static_cast<std::size_t>(k)] = i;
        places.share[static_cast<std::size_t>(k)] = place - static_cast<double>(i);
    }
    return places;
}

}  // namespace

void sampleEqualSegments(const Polyline& line, int count, Polyline& samples)
{
    const EqualSegmentPlaces& places = equalSegmentPlaces(line.size() - 1, count);
    samples.resize(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const double t = places.share[k];
        const Point& a = line[places.segment[k]];
        const Point& b = line[places.segment[k] + 1];
        samples[k] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    }
}

BestTurn bestTurn(const Polyline& model, const Polyline& measured)
{
    double along = 0.0;   // sum of dot products
    double across = 0.0;  // sum of cross products, model x measured
    double squares = 0.0;
    for (std::size_t k = 0; k < model.size(); ++k) {
        const Point& p = model[k];
        const Point& q = measured[k];
        along += p.x * q.x + p.y * q.y;
        across += p.x * q.y - p.y * q.x;
        squares += p.x * p.x + p.y * p.y + q.x * q.x + q.y * q.y;
    }
    // After a turn by angle w the sum is squares - 2 (along cos w + across sin w), least where the
    // bracket reaches hypot(along, across). For model (1, 0) and measured (0, 1): along 0, across
    // 1, squares 2, so a quarter turn leaves 0. Rounding could make that slightly negative, hence
    // the floor.
    return {std::atan2(across, along), std::fmax(squares - 2.0 * std::hypot(along, across), 0.0)};
}

double squaredDistance(const Polyline& a, const Polyline& b)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const double dx = a[k].x - b[k].x;
        const double dy = a[k].y - b[k].y;
        sum += dx * dx + dy * dy;
    }
    return sum;
}

Polyline turned(const Polyline& line, double angle)
{
    // A positive angle turns x toward y, the same sense as the angle from bestTurn.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    Polyline out(line.size());
    for (std::size_t k = 0; k < line.size(); ++k)
        out[k] = {c * line[k].x - s * line[k].y, s * line[k].x + c * line[k].y};
    return out;
}

}  // namespace fit
