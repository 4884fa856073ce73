// The demo host's geometry pass over a stand of about a million elements, with
// the plug-in loaded and without it.
#include <benchmark/benchmark.h>
#include <memory>

#include "bench/bench_sets.h"
#include "bench/scene.h"
#include "host/Scheduler.h"
#include "plant/PlantDescription.h"
#include "tools/grow/GrowthPass.h"
#include "tools/grow/PlantPlan.h"

namespace {

// A clock by which every axis of the demo plant has grown all its elements.
constexpr double grownClock = 200.0;
constexpr long long standElements = 1000000;

// Takes what the pass gives and keeps one number of it, as a host that goes on
// to build meshes would at least read the frames.
class TallySink : public grow::PlacementSink {
public:
    void axis(const grow::AxisState&) override {}
    void element(const grow::ElementState& element) override { heights += element.placed->data()[11]; }

    double heights = 0.0;
};

// The demo plant's plan and a stand of it of about a million elements.
struct Stand {
    Stand()
    {
        const double kept = Scheduler::instance()->getTopClock();
        Scheduler::instance()->setTopClock(grownClock);
        plan = grow::planPlant(plant::PlantDescription());
        TallySink sink;
        const grow::PassCount one = grow::placeStand(plan, grow::gridSites(1, 40.0), nullptr, sink);
        const long long perPlant = one.elements > 0 ? one.elements : 1;
        sites = grow::gridSites(static_cast<int>((standElements + perPlant - 1) / perPlant), 40.0);
        Scheduler::instance()->setTopClock(kept);
    }

    std::vector<grow::AxisPlan> plan;
    std::vector<grow::PlantSite> sites;
};

const Stand& stand()
{
    static const Stand s;
    return s;
}

void growStand(benchmark::State& state, bool withPlugin)
{
    std::unique_ptr<LoadedPlugin> plugin;
    int hostOwner = 0;
    void* owner = &hostOwner;
    if (withPlugin) {
        plugin.reset(new LoadedPlugin());
        owner = plugin->owner();
    }
    const Stand& s = stand();
    const double kept = Scheduler::instance()->getTopClock();
    Scheduler::instance()->setTopClock(grownClock);
    long long elements = 0;
    TallySink sink;
    for (auto _ : state) elements += grow::placeStand(s.plan, s.sites, owner, sink).elements;
    benchmark::DoNotOptimize(sink.heights);
    Scheduler::instance()->setTopClock(kept);
    state.SetItemsProcessed(elements);
    state.counters["elements"] = static_cast<double>(elements) / static_cast<double>(state.iterations());
}

}  // namespace

void registerPlantBenchmarks()
{
    // One pass is long: a few repetitions of one pass each.
    benchmark::RegisterBenchmark("plant/plugin", &growStand, true)
        ->Iterations(1)
        ->Repetitions(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plant/no-plugin", &growStand, false)
        ->Iterations(1)
        ->Repetitions(5)
        ->Unit(benchmark::kMillisecond);
}
