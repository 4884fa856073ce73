// Recording one geometry pass for the outputs.
#include "tools/grow/Snapshot.h"

#include "host/Scheduler.h"
#include "tools/grow/FrameTurn.h"

namespace grow {

namespace {

class SnapshotCollector : public PlacementSink {
public:
    explicit SnapshotCollector(Snapshot& snapshot_) : snapshot(snapshot_) {}

    void axis(const AxisState& a) override
    {
        AxisRecord r;
        r.plant = a.plant;
        r.axis = a.axis;
        r.kind = a.plan->kind;
        r.category = a.plan->category;
        r.age = a.age;
        r.elements = a.elements;
        for (int q = 0; q < axisQueryCount; ++q) {
            r.answers[q] = a.answers[q];
            r.answered[q] = a.answered[q];
        }
        r.firstElement = snapshot.elements.size();
        snapshot.axes.push_back(r);
    }

    void element(const ElementState& e) override
    {
        if (e.index == 0) {
            snapshot.axes.back().startMain = e.arrived->getMainVector();
            snapshot.axes.back().startNormal = e.arrived->getNormalVector();
        }
        const FrameTurn turn = recoverTurn(*e.arrived, *e.placed);
        ElementRecord r;
        r.plant = e.axis->plant;
        r.axis = e.axis->axis;
        r.index = e.index;
        r.internodeAge = e.internodeAge;
        r.length = e.length;
        r.diameter = e.diameter;
        r.hostLength = e.hostLength;
        r.hostDiameter = e.hostDiameter;
        r.frame = {e.placed->getTranslation(), e.placed->getMainVector(), e.placed->getNormalVector(),
                   e.placed->getThirdVector()};
        r.tip = elementTip(*e.placed, e.length);
        r.bending = turn.bending;
        r.torsion = turn.torsion;
        snapshot.elements.push_back(r);
    }

private:
    Snapshot& snapshot;
};

}  // namespace

Snapshot growSnapshot(const std::vector<AxisPlan>& plan, const std::vector<PlantSite>& sites, double time,
                      void* owner)
{
    Snapshot snapshot;
    snapshot.time = time;
    Scheduler::instance()->setTopClock(time);
    SnapshotCollector collector(snapshot);
    placeStand(plan, sites, owner, collector);
    return snapshot;
}

}  // namespace grow
