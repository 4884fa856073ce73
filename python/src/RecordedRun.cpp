// A run of the demo host as its pass sent it, kept to hand out as columns and to replay into writers.
#include "python/src/RecordedRun.h"

namespace pemlo_python {

void RecordedRun::replay(grow::ElementSink& sink) const
{
    for (const Event& e : events) {
        switch (e.kind) {
            case Event::beginTime: sink.beginTime(e.time, static_cast<int>(e.index)); break;
            case Event::axis: sink.axis(axes[static_cast<std::size_t>(e.index)]); break;
            case Event::element: {
                grow::ElementRow row = elements[static_cast<std::size_t>(e.index)];
                row.axisRow = &axes[elementAxis[static_cast<std::size_t>(e.index)]];
                sink.element(row);
                break;
            }
            case Event::endAxis: sink.endAxis(axes[static_cast<std::size_t>(e.index)]); break;
            case Event::endTime: sink.endTime(e.time); break;
        }
    }
}

}  // namespace pemlo_python
