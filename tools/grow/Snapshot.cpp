// Recording one geometry pass in memory.
#include "tools/grow/Snapshot.h"

namespace grow {

// Appends a pass's rows to the caller's vector. A time must begin before its axes and elements,
// which go to the newest snapshot.
void SnapshotRecorder::beginTime(double time, int)
{
    snapshots.emplace_back();
    snapshots.back().time = time;
}

void SnapshotRecorder::axis(const AxisRow& a)
{
    AxisRecord r;
    static_cast<AxisRow&>(r) = a;
    // Read before the axis's own elements arrive, so the count so far is the index of its first.
    r.firstElement = snapshots.back().elements.size();
    snapshots.back().axes.push_back(r);
}

void SnapshotRecorder::element(const ElementRow& e)
{
    snapshots.back().elements.push_back(e);
    snapshots.back().elements.back().axisRow = nullptr;
}

}  // namespace grow
