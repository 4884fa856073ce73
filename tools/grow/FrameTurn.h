// The bend and the twist that turned a frame, recovered from the frame before and after.
#ifndef PEMLO_GROW_FRAME_TURN_H
#define PEMLO_GROW_FRAME_TURN_H

#include "host/Matrix4.h"

namespace grow {

// The outputs give angles in degrees.
constexpr double degreesPerRadian = 180.0 / 3.14159265358979323846;

// Radians. bending: the turn of the main direction, positive toward (0, 0, -1);
// torsion: the turn about the new main direction that is left once the bend is
// taken off, right-handed. Exact for a bend about an axis square to the main
// direction followed by a twist about the bent main direction, as the plug-in
// turns leaf elements, up to the rounding of the frames.
struct FrameTurn {
    double bending;
    double torsion;
};

FrameTurn recoverTurn(const Felkan::Matrix4& before, const Felkan::Matrix4& after);

// The same from the main and normal directions of the two frames.
FrameTurn recoverTurn(const Felkan::Vector3& mainBefore, const Felkan::Vector3& normalBefore,
                      const Felkan::Vector3& mainAfter, const Felkan::Vector3& normalAfter);

}  // namespace grow

#endif
