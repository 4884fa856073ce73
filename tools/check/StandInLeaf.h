// One leaf axis of the stand-in host, through which the checker runs the plug-in's position handler for the midrib.
#ifndef PEMLO_CHECK_STAND_IN_LEAF_H
#define PEMLO_CHECK_STAND_IN_LEAF_H

#include <cstdint>

#include "host/BrancTOVR.h"
#include "host/GeomBrancTOVR.h"
#include "host/GeomElem.h"
#include "host/Hierarc.h"
#include "host/Matrix4.h"
#include "host/TovrRecords.h"
#include "model/Parameters.h"
#include "plugin/Pemlo.h"

namespace check {

// A leaf axis of `elements` elements of length `elementLength`, born (bud and
// internodes) at time 0 and of the lowest leaf category of `parameters`, so that
// its age is the host clock. Each call sets the clock and puts it back.
class StandInLeaf {
public:
    StandInLeaf(const model::Parameters& parameters, int elements, float elementLength);
    StandInLeaf(const StandInLeaf&) = delete;
    StandInLeaf& operator=(const StandInLeaf&) = delete;

    // False when the plug-in has no leaf category: no handler would act.
    bool isLeaf() const { return leaf; }

    // Element `index`'s frame as the position handler leaves it, at axis age `age`,
    // from the frame `arrived` the host gives it (the previous element's, at its tip).
    Felkan::Matrix4 placed(PemloPlugin& plugin, int index, const Felkan::Matrix4& arrived, double age);

private:
    bool leaf;
    BudTOVR bud;
    GrowthUnitTOVR gu;
    InternodeTOVR internode;
    BrancTOVR branch;
    Hierarc node;
    GeomBrancTOVR geometry;
    GeomElem elem;
};

}  // namespace check

#endif
