// Points of a plane midrib, x along the leaf's side and y up.
#ifndef PEMLO_MODEL_POLYLINE_H
#define PEMLO_MODEL_POLYLINE_H

#include <vector>

namespace model {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

using Polyline = std::vector<Point>;

}  // namespace model

#endif
