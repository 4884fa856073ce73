// A run of the demo host: a stand grown to a series of times, streamed to an element sink.
#ifndef PEMLO_GROW_GROWN_RUN_H
#define PEMLO_GROW_GROWN_RUN_H

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/grow/ElementSink.h"
#include "tools/grow/GrowthPass.h"
#include "tools/grow/PlantPlan.h"

namespace grow {

// A row's position, directions, tip and frame from the frame it was placed with; its length set first.
void placeRow(ElementRow& row, const Felkan::Matrix4& placed);
// The same from the row's own frame (frame[16]): a row kept as numbers rebuilt as the pass made it.
void placeRowFromFrame(ElementRow& row);
// A vector's three coordinates appended to a column of them, and the vector at `index` of such a column.
void appendCoordinates(std::vector<float>& column, const Felkan::Vector3& v);
Felkan::Vector3 coordinatesAt(const std::vector<float>& column, std::size_t index);

// The clock times a run grows to when none is given: pemlo-grow's and the Python module's.
const std::vector<double>& defaultTimes();

// What is grown: one plan repeated at every site.
struct Stand {
    std::vector<AxisPlan> plan;
    std::vector<PlantSite> sites;
    double spacing = 0.0;  // between neighbouring sites, each plant's ground spacing by spacing; 0: not known
    plant::Units units{};  // the plant file's, which every output states
};

Stand makeStand(const plant::PlantDescription& plant, int plants);

// The plug-in left an element whose size or frame is not a finite number; the
// message names the first such element.
class GeometryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// For each time in order: sets the scheduler's clock, places the stand and
// sends every axis and element to `sink`, then calls its endRun. Throws
// GeometryError at the first element that is not finite, before it reaches
// the sink. The plug-in must have been started under `owner`
// (LoadedPlugin::start in PluginLoader.h), or nothing answers.
void growRun(const Stand& stand, const std::vector<double>& times, void* owner, ElementSink& sink);

// Each axis's leaf number on its carrier (from 1), 0 for stems and tillers.
std::vector<int> leafRanks(const std::vector<AxisPlan>& plan);

// How far from its base any part of a plant can reach, by the host's own
// element lengths: the longest chain of axes from the base to a tip.
double plantReach(const std::vector<AxisPlan>& plan);

// The distance along x between the times laid side by side in the 3D files:
// the stand's width with room for every plant's reach, and a margin.
double timeSpacing(const Stand& stand);

// Elements the run places at `time` and over all `times` (the axes that grow
// from a carrier element not grown yet are counted too, so this is an upper bound).
long long elementsAtTime(const Stand& stand, double time);
long long elementsInRun(const Stand& stand, const std::vector<double>& times);

}  // namespace grow

#endif
