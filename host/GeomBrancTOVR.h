// The geometry of one branch: its hierarchy node and its reference frames.
#ifndef TOVR_GEOM_BRANC_H
#define TOVR_GEOM_BRANC_H

#include "host/Matrix4.h"
#include "host/Vector3.h"

class Hierarc;

class GeomBrancTOVR {
public:
    Hierarc* hierarc = nullptr;

    // Fills the rotation part of `frame` with an orthonormal right-handed frame
    // (columns main, normal, main x normal) whose main direction is mainDir
    // normalised and whose normal is the axis about which a positive angle turns
    // the main direction toward `vertical`: mainDir x vertical, normalised, so
    // horizontal. A zero mainDir counts as the x axis; when mainDir is parallel
    // to `vertical` (or `vertical` is zero), the normal falls back to the y axis,
    // or to the x axis when y is the main direction's largest part, made orthogonal to
    // the main direction. No input gives NaN. The translation of `frame` is kept.
    void determine_plagio(Felkan::Matrix4& frame, Felkan::Vector3 mainDir, Felkan::Vector3 vertical);
};

#endif
