// How far the law's midrib lies from a measured one: the leaf's best insertion angle and its error.
#include "tools/fit/LeafError.h"

#include <cmath>

#include "tools/fit/Angles.h"

namespace fit {

namespace {

double errorPercent(double squaredDistance, const PreparedLeaf& leaf)
{
    return 100.0 * std::sqrt(squaredDistance / comparedPoints) / leaf.length;
}

struct Scratch {
    Polyline drawn;
    Polyline samples;
    std::vector<float> angles;
    ElementTurns turns;
};

thread_local Scratch scratch;

double hostSquaredDistance(const ElementTurns& turns, const PreparedLeaf& leaf, double insertion)
{
    drawMidrib(turns, leaf.length, insertion, Drawing::host, scratch.drawn);
    sampleEqualSegments(scratch.drawn, comparedPoints, scratch.samples);
    return squaredDistance(scratch.samples, leaf.samples);
}

}  // namespace

PreparedLeaf prepareLeaf(const MeasuredLeaf& leaf)
{
    PreparedLeaf prepared;
    prepared.age = leaf.age;
    prepared.length = polylineLength(leaf.points);
    sampleEvenly(leaf.points, comparedPoints, prepared.samples);
    return prepared;
}

std::vector<PreparedLeaf> prepareLeaves(const std::vector<MeasuredLeaf>& leaves)
{
    std::vector<PreparedLeaf> prepared;
    prepared.reserve(leaves.size());
    for (const MeasuredLeaf& leaf : leaves) prepared.push_back(prepareLeaf(leaf));
    return prepared;
}

LeafFit fitInsertion(const std::vector<float>& angles, const PreparedLeaf& leaf, Drawing drawing)
{
    // Drawn plainly the midrib only turns with its insertion angle: the best turn is exact.
    ElementTurns& turns = scratch.turns;
    turns.set(angles);
    drawMidrib(turns, leaf.length, 0.0, Drawing::plain, scratch.drawn);
    sampleEqualSegments(scratch.drawn, comparedPoints, scratch.samples);
    const BestTurn turn = bestTurn(scratch.samples, leaf.samples);
    if (drawing == Drawing::plain || !passesVertical(angles, turn.angle)) {
        return {turn.angle, errorPercent(turn.squaredDistance, leaf)};
    }
    // Past the vertical the host's drawing changes shape with the angle: narrow
    // down around the plain answer, keeping the plain answer if nothing beats it.
    double best = turn.angle;
    double bestValue = hostSquaredDistance(turns, leaf, best);
    const double golden = 0.6180339887498949;
    double low = turn.angle - 20.0 * radiansPerDegree;
    double high = turn.angle + 20.0 * radiansPerDegree;
    double a = high - golden * (high - low);
    double b = low + golden * (high - low);
    double fa = hostSquaredDistance(turns, leaf, a);
    double fb = hostSquaredDistance(turns, leaf, b);
    for (int step = 0; step < 16; ++step) {
        if (fa < fb) {
            high = b;
            b = a;
            fb = fa;
            a = high - golden * (high - low);
            fa = hostSquaredDistance(turns, leaf, a);
        } else {
            low = a;
            a = b;
            fa = fb;
            b = low + golden * (high - low);
            fb = hostSquaredDistance(turns, leaf, b);
        }
    }
    if (fa < bestValue) {
        bestValue = fa;
        best = a;
    }
    if (fb < bestValue) {
        bestValue = fb;
        best = b;
    }
    return {best, errorPercent(bestValue, leaf)};
}

LeafFit fitLeaf(LawModel& model, const PreparedLeaf& leaf, int elements, Drawing drawing)
{
    model.bendingAngles(elements, leaf.length, leaf.age, scratch.angles);
    return fitInsertion(scratch.angles, leaf, drawing);
}

LeafFit fitShape(const Polyline& unitShape, const PreparedLeaf& leaf)
{
    Polyline scaled(unitShape.size());
    for (std::size_t k = 0; k < unitShape.size(); ++k) scaled[k] = {unitShape[k].x * leaf.length, unitShape[k].y * leaf.length};
    const BestTurn turn = bestTurn(scaled, leaf.samples);
    return {turn.angle, errorPercent(turn.squaredDistance, leaf)};
}

}  // namespace fit
