// Plain host records that hang off a branch: its bud, growth units and internodes.
#ifndef TOVR_RECORDS_H
#define TOVR_RECORDS_H

struct BudTOVR {
    double date = 0.0;  // when the axis started, on the host clock
};

struct GrowthUnitTOVR {
    double categoryValue = 0.0;  // truncated toward zero, the category
};

struct InternodeTOVR {
    double date = 0.0;  // when the internode appeared, on the host clock
};

#endif
