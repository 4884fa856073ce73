// Recording one geometry pass in memory.
#include "tools/grow/Snapshot.h"

#include "tools/grow/GrownRun.h"

namespace grow {

namespace {

class SnapshotCollector : public ElementSink {
public:
    explicit SnapshotCollector(Snapshot& snapshot_) : snapshot(snapshot_) {}

    void axis(const AxisRow& a) override
    {
        AxisRecord r;
        static_cast<AxisRow&>(r) = a;
        r.firstElement = snapshot.elements.size();
        snapshot.axes.push_back(r);
    }

    void element(const ElementRow& e) override
    {
        snapshot.elements.push_back(e);
        snapshot.elements.back().axisRow = nullptr;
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
    SnapshotCollector collector(snapshot);
    growRun(Stand{plan, sites}, {time}, owner, collector);
    return snapshot;
}

}  // namespace grow
