// The position floor's angles, taken from the plug-in's own laws.
#include "bench/cases.h"

#include <stdexcept>

#include "plugin/Pemlo.h"

PositionFloor::PositionFloor()
{
    PositionThroughPlugin once;
    PemloPlugin& laws = *once.plugin.plugin();
    bending = laws.computeBending(scene.category(), scene.s(), scene.l(), scene.L(), scene.age());
    torsion = laws.computeTorsion(scene.category(), scene.s(), scene.l(), scene.L(), scene.age());
    if (bending == 0.0f || torsion == 0.0f)
        throw std::logic_error("the leaf element is outside the bending zone");

    // The floor must do the very work of the plug-in: the same frame, bit for bit.
    once.send();
    send();
    if (!(scene.position.matrix == once.scene.position.matrix)) {
        throw std::logic_error("the position floor does not turn the frame as the plug-in does");
    }
}
