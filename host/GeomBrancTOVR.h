// The geometry of one branch: its hierarchy node and its reference frames.
#ifndef TOVR_GEOM_BRANC_H
#define TOVR_GEOM_BRANC_H

#include "host/Matrix4.h"
#include "host/Vector3.h"

class Hierarc;

class GeomBrancTOVR {
public:
    Hierarc* hierarc = nullptr;

    // Fills the rotation part of `frame` with an orthonormal frame whose main
    // direction is mainDir normalised and whose normal is the horizontal axis
    // about which a positive angle turns the main direction toward `vertical`
    // (mainDir x vertical, normalised). When mainDir is zero or parallel to
    // `vertical`, the normal falls back to a fixed horizontal axis. The
    // translation of `frame` is kept.
    void determine_plagio(Felkan::Matrix4& frame, Felkan::Vector3 mainDir, Felkan::Vector3 vertical);
};

#endif
