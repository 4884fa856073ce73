// The demo stand as the light benchmarks light it: the demo plant grown with the plug-in to one time,
// its faces as the light library's mesh, the plot it stands on, and the sky and sun over it.
#ifndef PEMLO_BENCH_LIGHT_STAND_H
#define PEMLO_BENCH_LIGHT_STAND_H

#include "light/Scene.h"
#include "light/Sky.h"
#include "tools/grow/StandMesh.h"

// The time every light benchmark grows the stand to.
constexpr double lightStandTime = 90.0;

struct LitStand {
    int plants = 0;
    grow::StandMesh mesh;
    light::Plot plot;  // its cells, the ground at z = 0 or at the lowest vertex below it
};

// `plants` demo plants on the demo host's grid, grown with the plug-in (the
// bench's parameter file, the example's) to `time`, as pemlo-grow --light
// lights them.
LitStand demoStand(int plants, double time = lightStandTime);

// The default sky of 46 directions and a sun at 45 degrees from the south
// taking half the light.
light::Illumination skyAndSun();

#endif
