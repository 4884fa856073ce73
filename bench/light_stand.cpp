// Growing the demo stand for the light benchmarks.
#include "bench/light_stand.h"

#include <algorithm>

#include "bench/scene.h"
#include "plant/PlantDescription.h"
#include "tools/grow/GrownRun.h"

LitStand demoStand(int plants, double time)
{
    const plant::PlantDescription plant;
    const grow::Stand stand = grow::makeStand(plant, plants);
    LitStand lit;
    lit.plants = plants;
    {
        LoadedPlugin plugin;
        // The callback assigns the mesh to lit, declared outside this block, so it remains after
        // the sink and plugin are destroyed.
        grow::StandMeshSink sink([&](const grow::StandMesh& mesh) { lit.mesh = mesh; });
        grow::growRun(stand, {time}, plugin.owner(), sink);
    }
    // Needs the mesh filled above: a lowest vertex at -0.2 puts the ground there, one at 0.1
    // leaves it at 0.
    lit.plot = grow::standPlot(plants, plant.plantSpacing, std::min(0.0, lit.mesh.lowestZ()));
    return lit;
}

light::Illumination skyAndSun()
{
    light::Illumination i;
    i.sun = light::sunFromAngles(45.0, 180.0);
    i.directShare = 0.5;
    return i;
}
