// A canopy's structure in the terms light and crop models take, worked out from its faces.
#ifndef PEMLO_LIGHT_CANOPY_STRUCTURE_H
#define PEMLO_LIGHT_CANOPY_STRUCTURE_H

namespace light {}  // namespace light

#endif
