// How far the law's midrib lies from a measured one: the leaf's best insertion angle and its error.
#include "tools/fit/LeafError.h"

#include <cmath>

#include "tools/fit/Angles.h"
#include "tools/fit/GoldenSection.h"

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

// The host's drawing from `insertion` turns rigidly with the angle until some
// turning element's incoming direction reaches the vertical, where its bend
// changes sides. `hostPiece` draws the leaf once at `insertion` and says how
// much further the angle can grow before that happens, and where in that piece
// the drawing, turned rigidly, comes closest to the measured samples.
struct HostPiece {
    double width = 0.0;      // radians from `insertion` to the next change of sides
    double bestAngle = 0.0;  // the insertion angle of the rigid turn closest to the samples
    double squares = 0.0;    // the sum of squares of both point sets
    double reach = 0.0;      // the largest dot product a rigid turn can give: min = squares - 2 reach
    double along = 0.0;      // the dot product at `insertion`
};

// An angle brought into [-pi, pi] by whole turns; the angles met here are a few turns at most.
double aroundZero(double angle)
{
    constexpr double pi = 3.141592653589793;
    while (angle > pi) angle -= 2.0 * pi;
    while (angle < -pi) angle += 2.0 * pi;
    return angle;
}

HostPiece hostPiece(const ElementTurns& turns, const PreparedLeaf& leaf, double insertion)
{
    const std::size_t elements = turns.bends.size();
    const double step = leaf.length / static_cast<double>(elements);
    Polyline& points = scratch.drawn;
    points.resize(elements + 1);
    points[0] = {0.0, 0.0};
    double c = std::cos(insertion);
    double s = std::sin(insertion);
    // 1 - cos of the angle to the next vertical, counterclockwise: the smallest
    // over the turning elements gives the piece's width with one arc cosine.
    double nearest = 2.0;
    for (std::size_t i = 0; i < elements; ++i) {
        if (turns.bends[i] != 0.0f) {
            const double toVertical = c < 0.0 ? 1.0 + s : 1.0 - s;
            if (toVertical < nearest) nearest = toVertical;  // std::fmin, inline
            const double cb = turns.cosines[i];
            const double sb = turns.sines[i];
            const double turn = c < 0.0 ? sb : -sb;
            const double c2 = c * cb - s * turn;
            s = s * cb + c * turn;
            c = c2;
        }
        points[i + 1] = {points[i].x + step * c, points[i].y + step * s};
    }
    sampleEqualSegments(points, comparedPoints, scratch.samples);
    double along = 0.0;
    double across = 0.0;
    double squares = 0.0;
    for (std::size_t k = 0; k < scratch.samples.size(); ++k) {
        const Point& p = scratch.samples[k];
        const Point& q = leaf.samples[k];
        along += p.x * q.x + p.y * q.y;
        across += p.x * q.y - p.y * q.x;
        squares += p.x * p.x + p.y * p.y + q.x * q.x + q.y * q.y;
    }
    HostPiece piece;
    piece.width = std::acos(std::fmin(std::fmax(1.0 - nearest, -1.0), 1.0));
    piece.bestAngle = insertion + std::atan2(across, along);
    piece.squares = squares;
    piece.reach = std::hypot(along, across);
    piece.along = along;
    return piece;
}

double hostSquaredDistance(const ElementTurns& turns, const PreparedLeaf& leaf, double insertion)
{
    drawMidrib(turns, leaf.length, insertion, Drawing::host, scratch.drawn);
    sampleEqualSegments(scratch.drawn, comparedPoints, scratch.samples);
    return squaredDistance(scratch.samples, leaf.samples);
}

LeafFit goldenSection(const ElementTurns& turns, const PreparedLeaf& leaf, double plainAnswer)
{
    double best = plainAnswer;
    double bestValue = hostSquaredDistance(turns, leaf, best);
    const GoldenBracket g = narrowGoldenSection(
        [&turns, &leaf](double insertion) { return hostSquaredDistance(turns, leaf, insertion); },
        plainAnswer - 20.0 * radiansPerDegree, plainAnswer + 20.0 * radiansPerDegree, 16);
    if (g.fa < bestValue) {
        bestValue = g.fa;
        best = g.a;
    }
    if (g.fb < bestValue) {
        bestValue = g.fb;
        best = g.b;
    }
    return {aroundZero(best), errorPercent(bestValue, leaf)};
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

namespace {

// The walk over the rigid pieces of the host's drawing from `low` to `high`:
// one drawing each, the best angle of each piece exact. False when more than
// `mostPieces` pieces lie in the range. Past `exactPieces` pieces, each step
// moves on by at least `leastStep` radians, so that a leaf whose pieces come
// thin and many (one hanging near the vertical) is walked in a bounded number
// of drawings: a piece narrower than the step is met at its start only.
bool walkPieces(const ElementTurns& turns, const PreparedLeaf& leaf, double low, double high, int mostPieces,
                double& best, int exactPieces = 0, double leastStep = 0.0)
{
    constexpr double margin = 1e-9;  // radians kept from a piece's ends
    double bestPredicted = HUGE_VAL;
    double start = low;
    int pieces = 0;
    for (; start < high && pieces < mostPieces; ++pieces) {
        const HostPiece piece = hostPiece(turns, leaf, start);
        const double end = std::fmin(start + piece.width, high);
        // The rigid turn's distance is smallest at its best angle, and on a
        // piece that misses it, at the end nearer to it around the circle.
        double angle = start + aroundZero(piece.bestAngle - start);
        if (angle < start || angle > end) {
            angle =
                std::fabs(aroundZero(piece.bestAngle - start)) <= std::fabs(aroundZero(piece.bestAngle - end))
                    ? start
                    : end;
        }
        if (end - start > 2.0 * margin) angle = std::fmin(std::fmax(angle, start + margin), end - margin);
        const double predicted = piece.squares - 2.0 * piece.reach * std::cos(angle - piece.bestAngle);
        if (predicted < bestPredicted) {
            bestPredicted = predicted;
            best = angle;
        }
        const double next = end + margin;
        start = pieces + 1 >= exactPieces ? std::fmax(next, start + leastStep) : next;
    }
    return !(pieces == mostPieces && start < high);
}

}  // namespace

LeafFit fitInsertion(const std::vector<float>& angles, const PreparedLeaf& leaf, Drawing drawing,
                     bool goldenAsBefore)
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
    // Past the vertical the host's drawing changes shape with the angle, but
    // only where a turning element changes sides of the vertical: in between it
    // turns rigidly, so that the closest angle of each piece is exact from one
    // drawing. The pieces are walked through from 20 degrees below the plain
    // answer to 20 above it, one drawing each; the best angle is drawn once more
    // for its error. The first 8 pieces are walked exactly, and those after in
    // steps of at least 1/56 of the range, so that no leaf takes more than 64
    // drawings and the answer never depends on a search taking the range to
    // hold one minimum.
    constexpr double range = 20.0 * radiansPerDegree;
    constexpr int exactPieces = 8;
    constexpr int steppedPieces = 56;
    double best = turn.angle;
    if (goldenAsBefore) {
        if (!walkPieces(turns, leaf, turn.angle - range, turn.angle + range, exactPieces, best))
            return goldenSection(turns, leaf, turn.angle);
    } else {
        walkPieces(turns, leaf, turn.angle - range, turn.angle + range, exactPieces + steppedPieces, best,
                   exactPieces, 2.0 * range / steppedPieces);
    }
    best = aroundZero(best);  // reported within half a turn either way
    return {best, errorPercent(hostSquaredDistance(turns, leaf, best), leaf)};
}

LeafFit fitInsertionWholeTurn(const std::vector<float>& angles, const PreparedLeaf& leaf, Drawing drawing)
{
    ElementTurns& turns = scratch.turns;
    turns.set(angles);
    drawMidrib(turns, leaf.length, 0.0, Drawing::plain, scratch.drawn);
    sampleEqualSegments(scratch.drawn, comparedPoints, scratch.samples);
    const BestTurn turn = bestTurn(scratch.samples, leaf.samples);
    if (drawing == Drawing::plain) return {turn.angle, errorPercent(turn.squaredDistance, leaf)};
    // Every piece of the turn: each turning element changes sides of the
    // vertical twice a turn, so a turn holds at most twice as many pieces as
    // elements, and one more where the walk starts.
    double best = turn.angle;
    const int mostPieces = 2 * static_cast<int>(angles.size()) + 4;
    constexpr double pi = 3.141592653589793;
    walkPieces(turns, leaf, turn.angle - pi, turn.angle + pi, mostPieces, best);
    best = aroundZero(best);
    double bestValue = hostSquaredDistance(turns, leaf, best);
    // The plain answer stands where the drawing does not pass the vertical there.
    const double plainValue = hostSquaredDistance(turns, leaf, turn.angle);
    if (plainValue < bestValue) {
        bestValue = plainValue;
        best = turn.angle;
    }
    return {best, errorPercent(bestValue, leaf)};
}

double errorAtInsertion(const std::vector<float>& angles, const PreparedLeaf& leaf, double insertion,
                        Drawing drawing)
{
    drawMidrib(angles, leaf.length, insertion, drawing, scratch.drawn);
    sampleEqualSegments(scratch.drawn, comparedPoints, scratch.samples);
    return errorPercent(squaredDistance(scratch.samples, leaf.samples), leaf);
}

LeafFit fitLeaf(LawModel& model, const PreparedLeaf& leaf, int elements, Drawing drawing, bool goldenAsBefore)
{
    return fitLeafAt(model.lawAt(leaf.age), leaf, elements, drawing, goldenAsBefore);
}

LeafFit fitLeafAt(const model::BendLawAtAge& law, const PreparedLeaf& leaf, int elements, Drawing drawing,
                  bool goldenAsBefore)
{
    model::leafBends(law, elements, leaf.length, scratch.angles);
    if (!std::isnan(leaf.insertion))
        return {leaf.insertion, errorAtInsertion(scratch.angles, leaf, leaf.insertion, drawing)};
    return fitInsertion(scratch.angles, leaf, drawing, goldenAsBefore);
}

LeafFit fitLeafAsBefore(LawModel& model, const PreparedLeaf& leaf, int elements, Drawing drawing)
{
    model.bendingAnglesByPlugin(elements, leaf.length, leaf.age, scratch.angles);
    ElementTurns& turns = scratch.turns;
    turns.set(scratch.angles);
    drawMidrib(turns, leaf.length, 0.0, Drawing::plain, scratch.drawn);
    sampleEqualSegments(scratch.drawn, comparedPoints, scratch.samples);
    const BestTurn turn = bestTurn(scratch.samples, leaf.samples);
    if (drawing == Drawing::plain || !passesVertical(scratch.angles, turn.angle)) {
        return {turn.angle, errorPercent(turn.squaredDistance, leaf)};
    }
    return goldenSection(turns, leaf, turn.angle);
}

LeafFit fitShape(const Polyline& unitShape, const PreparedLeaf& leaf)
{
    Polyline scaled(unitShape.size());
    for (std::size_t k = 0; k < unitShape.size(); ++k)
        scaled[k] = {unitShape[k].x * leaf.length, unitShape[k].y * leaf.length};
    const BestTurn turn = bestTurn(scaled, leaf.samples);
    return {turn.angle, errorPercent(turn.squaredDistance, leaf)};
}

}  // namespace fit
