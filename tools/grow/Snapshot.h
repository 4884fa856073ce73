// A grown stand at one clock time held in memory whole: for tests and small scripts, not for the streaming
// outputs.
#ifndef PEMLO_GROW_SNAPSHOT_H
#define PEMLO_GROW_SNAPSHOT_H

#include <cstddef>
#include <vector>

#include "tools/grow/ElementSink.h"
#include "tools/grow/GrowthPass.h"

namespace grow {

struct AxisRecord : AxisRow {
    std::size_t firstElement;  // its elements in Snapshot::elements
};

// The rows as the pass sent them; axisRow is left null, the axis being
// Snapshot::axes at the same index as the element's run of rows.
using ElementRecord = ElementRow;

struct Snapshot {
    double time = 0.0;
    std::vector<AxisRecord> axes;
    std::vector<ElementRecord> elements;
};

// Records a run: a new snapshot at each beginTime, its axes and elements after.
class SnapshotRecorder : public ElementSink {
public:
    explicit SnapshotRecorder(std::vector<Snapshot>& snapshots_) : snapshots(snapshots_) {}
    void beginTime(double time, int timeIndex) override;
    void axis(const AxisRow& axis) override;
    void element(const ElementRow& element) override;

private:
    std::vector<Snapshot>& snapshots;
};

}  // namespace grow

#endif
