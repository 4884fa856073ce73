// The host's geometry pass: at one clock time, ask about every axis and place every element.
#ifndef PEMLO_GROW_GROWTH_PASS_H
#define PEMLO_GROW_GROWTH_PASS_H

#include <cstdint>
#include <vector>

#include "host/Matrix4.h"
#include "model/AxisQueries.h"
#include "tools/grow/PlantPlan.h"

namespace grow {

// Where one plant of a stand stands, and how far it is turned about the vertical.
struct PlantSite {
    float x;
    float y;
    double turn;  // radians
};

// `plants` sites on a square grid, `spacing` apart, each plant turned a little
// from its neighbours so that a stand does not look cloned.
std::vector<PlantSite> gridSites(int plants, double spacing);

// The axis parameters the host asks about, in the order it asks: AxisQueries::all.
constexpr int axisQueryCount = AxisQueries::count;

constexpr int queryIndex(std::int32_t id)
{
    for (int q = 0; q < axisQueryCount; ++q) {
        if (AxisQueries::all[q].id == id) return q;
    }
    return -1;
}
// The query whose answer is the angle between the axis and its carrier.
constexpr int insertionAngleQuery = queryIndex(AxisQueries::tillerInsertionAngle);

// What the pass knows of an axis once its queries are answered.
struct AxisState {
    int plant;
    int axis;  // index in the plan
    const AxisPlan* plan;
    int elements;                   // at this time
    float age;                      // clock minus bud date, rounded to single as the plug-in does
    float answers[axisQueryCount];  // the value left in each query's record
    bool answered[axisQueryCount];  // whether a subscriber changed the host's own value
};

// What the pass knows of an element once it is placed.
struct ElementState {
    const AxisState* axis;
    int index;  // along the axis from its base
    float internodeAge;
    double hostLength;  // before and after the length notification
    double length;
    double hostDiameter;  // before and after the diameter notification
    double diameter;
    const Felkan::Matrix4* arrived;  // the frame the host computed
    const Felkan::Matrix4* placed;   // the frame the element takes, as the subscribers left it
};

// Receives the pass's results in the host's order: an axis, then its elements.
class PlacementSink {
public:
    virtual ~PlacementSink() = default;
    virtual void axis(const AxisState& axis) = 0;
    virtual void element(const ElementState& element) = 0;
};

struct PassCount {
    long long axes = 0;
    long long elements = 0;
};

// Grows every plant of the stand to the scheduler's current clock and places its
// elements, notifying on the channels under `owner` as the host does:
// - for every axis, carrier before carried: the four queries of AxisQueries::all, each
//   sent with the host's own value, which stands when nobody answers; 78 is the
//   angle between the axis and its carrier;
// - for every element, base to tip, with the branch's current growth unit,
//   internode, index and internode count set first: its length, its diameter,
//   then its frame, which starts at the tip of the element before with that
//   element's orientation. The element takes the sizes and the frame left in
//   the records.
// Writes nothing but the sink; call Scheduler::instance()->setTopClock() first.
PassCount placeStand(const std::vector<AxisPlan>& plan, const std::vector<PlantSite>& sites, void* owner,
                     PlacementSink& sink);

// The same frame with its translation replaced, the orientation copied exactly.
Felkan::Matrix4 withTranslation(const Felkan::Matrix4& frame, const Felkan::Vector3& position);

// Where an element ends: its position plus its main direction times its length.
Felkan::Vector3 elementTip(const Felkan::Matrix4& frame, double length);

}  // namespace grow

#endif
