// Plane polylines of midribs: length, resampling at fractions of length, best turn about the base.
#ifndef PEMLO_FIT_MIDRIB_H
#define PEMLO_FIT_MIDRIB_H

#include <vector>

#include "model/Polyline.h"

namespace fit {

using model::Point;
using model::Polyline;

double polylineLength(const Polyline& line);

// The points at `count` fractions of the length spread evenly from the base (0)
// to the tip (1), by linear interpolation along the line.
void sampleEvenly(const Polyline& line, int count, Polyline& samples);

// The same for a line of equal segments, such as a drawn midrib.
void sampleEqualSegments(const Polyline& line, int count, Polyline& samples);

// The turn about the origin that brings `model` closest to `measured`, point by
// point, in the least-squares sense, and the sum of squared distances it leaves.
struct BestTurn {
    double angle = 0.0;
    double squaredDistance = 0.0;
};
BestTurn bestTurn(const Polyline& model, const Polyline& measured);

// Sum of squared distances between corresponding points.
double squaredDistance(const Polyline& a, const Polyline& b);

Polyline turned(const Polyline& line, double angle);

}  // namespace fit

#endif
