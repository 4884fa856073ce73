// How far the law's midrib lies from a measured one: the leaf's best insertion angle and its error.
#ifndef PEMLO_FIT_LEAF_ERROR_H
#define PEMLO_FIT_LEAF_ERROR_H

#include <cmath>
#include <vector>

#include "tools/fit/LawModel.h"
#include "tools/fit/MidribData.h"

namespace fit {

// Points at which measured and model midribs are compared: evenly spread
// fractions of the leaf length, base and tip included.
constexpr int comparedPoints = 20;

// A measured leaf made ready for comparisons.
struct PreparedLeaf {
    float age = 0.0f;
    double length = 0.0;  // of the measured polyline
    Polyline samples;     // at comparedPoints fractions of the length
    // A number: the fit draws the leaf from this insertion angle (radians above
    // the horizontal), the one the host sets for its group; NaN: from its best.
    double insertion = std::nan("");
};

PreparedLeaf prepareLeaf(const MeasuredLeaf& leaf);
std::vector<PreparedLeaf> prepareLeaves(const std::vector<MeasuredLeaf>& leaves);

struct LeafFit {
    double insertion = 0.0;     // radians above the horizontal, of the first element
    double errorPercent = 0.0;  // RMSE of the point distances, % of the leaf length
};

// The insertion angle that brings the midrib drawn from `angles` closest to the
// leaf, and the error left: within 20 degrees of the plain drawing's answer, in
// at most 64 drawings. `goldenAsBefore`: a leaf whose range holds more than 8
// rigid pieces of the host's drawing is searched by golden section instead, as
// the fit did before (for the benchmark's yardstick).
LeafFit fitInsertion(const std::vector<float>& angles, const PreparedLeaf& leaf, Drawing drawing,
                     bool goldenAsBefore = false);

// The same over the whole turn: every rigid piece of the host's drawing walked
// through, for the figures a report gives (the search keeps the walk within
// 20 degrees of the plain answer).
LeafFit fitInsertionWholeTurn(const std::vector<float>& angles, const PreparedLeaf& leaf, Drawing drawing);

// The error of the midrib drawn from `angles` from the insertion angle
// `insertion` (radians above the horizontal), % of the leaf length.
double errorAtInsertion(const std::vector<float>& angles, const PreparedLeaf& leaf, double insertion,
                        Drawing drawing);

// The same for the law as `model` holds it, cut into `elements` elements.
LeafFit fitLeaf(LawModel& model, const PreparedLeaf& leaf, int elements, Drawing drawing,
                bool goldenAsBefore = false);

// The same for the law at the leaf's age, `law` (the model's lawAt(leaf.age));
// from the leaf's own `insertion` when it has one.
LeafFit fitLeafAt(const model::BendLawAtAge& law, const PreparedLeaf& leaf, int elements, Drawing drawing,
                  bool goldenAsBefore = false);

// The evaluation as the fit ran it before the fast kernel and the walk over the
// rigid pieces: the plug-in's computeBending for every element, and for leaves
// past the vertical a golden-section search of 16 steps over 40 degrees. The
// benchmark's yardstick.
LeafFit fitLeafAsBefore(LawModel& model, const PreparedLeaf& leaf, int elements, Drawing drawing);

// The error of `shape` (a midrib from the base, any length, sampled at
// comparedPoints fractions) scaled to the leaf and turned its best way.
LeafFit fitShape(const Polyline& unitShape, const PreparedLeaf& leaf);

}  // namespace fit

#endif
