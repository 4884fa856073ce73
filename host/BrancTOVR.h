// A branch (axis) of the plant, as the host keeps it while it builds geometry.
#ifndef TOVR_BRANC_H
#define TOVR_BRANC_H

#include "host/TovrRecords.h"

class BrancTOVR {
public:
    double categoryValue = 0.0;  // the branch's own category before truncation

    GrowthUnitTOVR* getCurrentGu();
    InternodeTOVR* getCurrentEntn();
    // The current internode's index along the branch, counted from 0 at the
    // base: the first internode is 0 and the last is count - 1. An element's
    // position, index x length, is thus where its base lies on the axis.
    int getCurrentEntnIndexWithinBranch();
    // The number of internodes of the branch.
    int getTestNumberWithinBranch();
    BudTOVR* getBud();

    // The host sets what "current" means before it notifies about an element.
    void setBud(BudTOVR* bud);
    // `entnIndex` counts from 0 at the base.
    void setCurrent(GrowthUnitTOVR* gu, InternodeTOVR* entn, int entnIndex);
    void setInternodeCount(int count);

private:
    BudTOVR* bud = nullptr;
    GrowthUnitTOVR* currentGu = nullptr;
    InternodeTOVR* currentEntn = nullptr;
    int currentEntnIndex = 0;
    int internodeCount = 0;
};

#endif
