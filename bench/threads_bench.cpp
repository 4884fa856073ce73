// Several threads sending element positions, each with its own records and
// host objects, to one plug-in object.
#include <memory>

#include "bench/bench_sets.h"
#include "bench/cases.h"
#include "bench/run_case.h"

namespace {

// Built before the threads start and destroyed after they have all stopped.
std::unique_ptr<LoadedPlugin> shared;
float floorBending = 0.0f;
float floorTorsion = 0.0f;

void loadShared(const benchmark::State&)
{
    shared.reset(new LoadedPlugin());
}
void dropShared(const benchmark::State&)
{
    shared.reset();
}

void takeFloorAngles(const benchmark::State&)
{
    const PositionFloor reference;
    floorBending = reference.bending;
    floorTorsion = reference.torsion;
}

void sendPositions(benchmark::State& state)
{
    LeafScene scene;
    const Felkan::Matrix4 frame = LeafScene::arrivingFrame();
    const messageFelkanElemPosition msg;
    void* owner = shared->owner();
    // The channel is only read while the threads run: no subscriber comes or goes.
    Felkan::notifier<messageFelkanElemPosition>* channel =
        Felkan::notifier<messageFelkanElemPosition>::instance();
    for (auto _ : state) {
        scene.position.matrix = frame;
        channel->notify(msg, &scene.position, owner);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same threads doing the host's matrix work alone: how far this machine
// itself scales, with no channel and no plug-in.
void turnFramesDirectly(benchmark::State& state)
{
    LeafScene scene;
    const Felkan::Matrix4 frame = LeafScene::arrivingFrame();
    for (auto _ : state) {
        scene.position.matrix = frame;
        turnFrameDirectly(scene.position, scene.geomBranc, floorBending, floorTorsion);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

void registerThreadBenchmarks()
{
    for (int t : threadCounts) {
        benchmark::RegisterBenchmark(("threads/" + std::to_string(t)).c_str(), &sendPositions)
            ->Threads(t)
            ->UseRealTime()
            ->Setup(&loadShared)
            ->Teardown(&dropShared)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(("threads-floor/" + std::to_string(t)).c_str(), &turnFramesDirectly)
            ->Threads(t)
            ->UseRealTime()
            ->Setup(&takeFloorAngles)
            ->Unit(benchmark::kNanosecond);
    }
}
