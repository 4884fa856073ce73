// The geometric element the host builds for one internode.
#ifndef TOVR_GEOM_ELEM_H
#define TOVR_GEOM_ELEM_H

class GeomBrancTOVR;

class GeomElem {
public:
    double length = 0.0;
    GeomBrancTOVR* geomBranc = nullptr;
};

#endif
