// A leaf's midrib drawn from its elements' bends as the host draws a grown leaf, in the plane of the leaf.
#ifndef PEMLO_MODEL_HOST_MIDRIB_H
#define PEMLO_MODEL_HOST_MIDRIB_H

#include <vector>

#include "model/BendLaw.h"
#include "model/Polyline.h"

namespace model {

// How the turns of the elements add up along a leaf.
enum class Drawing {
    host,  // each element turned toward the downward vertical, as the host's bending axis has it
    plain  // each element turned the same way, the angles simply summed
};

const char* drawingName(Drawing drawing);

// The elements' bends with their cosines and sines, computed once for drawing
// one law's leaf from many insertion angles.
struct ElementTurns {
    std::vector<float> bends;
    std::vector<double> cosines;
    std::vector<double> sines;

    // The law gives few distinct bends: each is turned into a cosine and sine once.
    void set(const std::vector<float>& angles);
};

// The midrib of a leaf whose first element leaves the base at `insertion`
// radians above the horizontal (+x), drawn in the x-y plane with y up.
// `points` gets elements + 1 points from the base to the tip.
void drawMidrib(const ElementTurns& turns, double length, double insertion, Drawing drawing,
                Polyline& points);
void drawMidrib(const std::vector<float>& angles, double length, double insertion, Drawing drawing,
                Polyline& points);

// The midrib of a leaf of length `length` and the law `law` at its age, cut into
// `elements` elements, drawn by the host from `insertion`: what pemlo-fit fits,
// pemlo-check and Python draw.
Polyline hostMidrib(const BendLawAtAge& law, int elements, double length, double insertion);

// True when, drawn from `insertion`, some element's direction lies past the
// vertical (toward -x) when it is turned, so that the host's drawing is not the
// plain one turned by `insertion`.
bool passesVertical(const std::vector<float>& angles, double insertion);

// The largest bend of one element, in magnitude, radians: past about 30 degrees
// the drawn leaf shows a fold there instead of an arc.
double largestElementTurn(const std::vector<float>& angles);

}  // namespace model

#endif
