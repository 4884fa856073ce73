// One branch of a host plant with its geometry and one element, linked as the host links them:
// the branch the tests and the benchmarks hand to the plug-in.
#ifndef PEMLO_HOST_HOST_BRANCH_H
#define PEMLO_HOST_HOST_BRANCH_H

#include "host/BrancTOVR.h"
#include "host/GeomBrancTOVR.h"
#include "host/GeomElem.h"
#include "host/Hierarc.h"
#include "host/TovrRecords.h"

// The element's growth unit and internode are the branch's current ones, and
// both the growth unit and the branch carry `category`. Dates are on the host
// clock; internodes are counted from 0 at the base, as the host counts them. Holds pointers into itself:
// neither copied nor moved.
struct HostBranch {
    explicit HostBranch(double category, double budDate = 0.0, double internodeDate = 0.0,
                        int internodeIndex = 0, int internodeCount = 1, double elementLength = 1.0)
        : hierarc(&branch)
    {
        bud.date = budDate;
        gu.categoryValue = category;
        entn.date = internodeDate;
        branch.categoryValue = category;
        branch.setBud(&bud);
        branch.setCurrent(&gu, &entn, internodeIndex);
        branch.setInternodeCount(internodeCount);
        geomBranc.hierarc = &hierarc;
        elem.length = elementLength;
        elem.geomBranc = &geomBranc;
    }
    HostBranch(const HostBranch&) = delete;
    HostBranch& operator=(const HostBranch&) = delete;

    BudTOVR bud;
    GrowthUnitTOVR gu;
    InternodeTOVR entn;
    BrancTOVR branch;
    Hierarc hierarc;
    GeomBrancTOVR geomBranc;
    GeomElem elem;
};

#endif
