// A branch (axis) of the plant.
#include "host/BrancTOVR.h"

#include "host/HostCallLog.h"

// Getters return what the setters last stored, null or zero before that, and each first records
// its name when a log is set; the setters record nothing.
GrowthUnitTOVR* BrancTOVR::getCurrentGu()
{
    logHostCall("BrancTOVR::getCurrentGu");
    return currentGu;
}

InternodeTOVR* BrancTOVR::getCurrentEntn()
{
    logHostCall("BrancTOVR::getCurrentEntn");
    return currentEntn;
}

int BrancTOVR::getCurrentEntnIndexWithinBranch()
{
    logHostCall("BrancTOVR::getCurrentEntnIndexWithinBranch");
    return currentEntnIndex;
}

int BrancTOVR::getTestNumberWithinBranch()
{
    logHostCall("BrancTOVR::getTestNumberWithinBranch");
    return internodeCount;
}

BudTOVR* BrancTOVR::getBud()
{
    logHostCall("BrancTOVR::getBud");
    return bud;
}

void BrancTOVR::setBud(BudTOVR* bud_)
{
    bud = bud_;
}

// entnIndex is not checked against internodeCount, so this and setInternodeCount may run in either
// order.
void BrancTOVR::setCurrent(GrowthUnitTOVR* gu, InternodeTOVR* entn, int entnIndex)
{
    currentGu = gu;
    currentEntn = entn;
    currentEntnIndex = entnIndex;
}

void BrancTOVR::setInternodeCount(int count)
{
    internodeCount = count;
}
