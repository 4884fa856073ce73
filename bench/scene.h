// The plug-in loaded as the host loads it, and the host objects around the
// elements and axes that the notification benchmarks send about.
#ifndef PEMLO_BENCH_SCENE_H
#define PEMLO_BENCH_SCENE_H

#include "framework/messages.h"
#include "host/GeomBrancTOVR.h"
#include "host/HostBranch.h"
#include "host/Matrix4.h"

class PemloPlugin;

// One plug-in object from the real libPemlo.so.0, built from the bench's
// parameter file with its load line kept off the table, and the host clock
// set for the scenes below.
class LoadedPlugin {
public:
    LoadedPlugin();
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    void* owner() { return &ownerTag; }
    PemloPlugin* plugin() { return object; }

private:
    int ownerTag = 0;
    PemloPlugin* object;
};

// A leaf element inside the bending zone and past the torsion start, whose
// internode is inside the shrink ramp: every notification takes its longest path.
struct LeafScene : HostBranch {
    LeafScene();
    LeafScene(const LeafScene&) = delete;
    LeafScene& operator=(const LeafScene&) = delete;

    // The frame the host hands over, before the plug-in turns it.
    static Felkan::Matrix4 arrivingFrame();

    paramElemPosition position;
    paramElemSize size;

    // The law inputs the handler derives, for the floors' precomputed angles.
    int category() const;
    float s() const;
    float l() const;
    float L() const;
    float age() const;
};

// A tiller axis asked for its angle parameter (78), which reads a table.
struct TillerScene : HostBranch {
    TillerScene();
    TillerScene(const TillerScene&) = delete;
    TillerScene& operator=(const TillerScene&) = delete;

    paramAxeRef query;
};

// The position floor: the host's matrix operations of one element position,
// as the handler calls them, with the two angles given.
void turnFrameDirectly(paramElemPosition& record, GeomBrancTOVR& geomBranc, float bending, float torsion);

#endif
