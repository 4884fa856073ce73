// The picture of a run: for each time a side view and a top view of the plant.
#ifndef PEMLO_GROW_SVG_PICTURE_H
#define PEMLO_GROW_SVG_PICTURE_H

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/grow/Snapshot.h"

namespace grow {

// `title` heads the picture. Leaves are drawn as ribbons, as wide as their
// elements' diameters along each element's normal direction, so that a twist
// narrows and flips the ribbon; the upper face and the underside have their
// own shade. Stems and tillers are drawn as strokes of their diameter. One
// scale holds for every view, so that growth between times shows. `note`,
// when not empty, is printed under the legend, a line per '\n'. The scale
// bars name `lengthUnit` ("5 cm"), or say "length units" when it is empty.
void writeSvgPicture(std::ostream& out, const std::vector<Snapshot>& snapshots, const std::string& title,
                     const std::string& note = "", const std::string& lengthUnit = "");

// The picture of a large stand would hold millions of shapes: past
// svgElementsPerTime elements at the latest time, the picture (makeSvg in
// Writers.h) draws only the plants nearest the stand's centre that fit, and
// says so under its title.
constexpr long long svgElementsPerTime = 12000;

}  // namespace grow

#endif
