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
// scale holds for every view, so that growth between times shows.
void writeSvgPicture(std::ostream& out, const std::vector<Snapshot>& snapshots, const std::string& title);

}  // namespace grow

#endif
