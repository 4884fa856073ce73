// A run of the demo host as its pass sent it, kept to hand out as columns and to replay into writers.
#ifndef PEMLO_PYTHON_RECORDED_RUN_H
#define PEMLO_PYTHON_RECORDED_RUN_H

#include <cstddef>
#include <vector>

#include "tools/grow/ElementSink.h"

namespace pemlo_python {

class RecordedRun : public grow::ElementSink {
public:
    void beginTime(double time, int timeIndex) override { events.push_back({Event::beginTime, time, timeIndex}); }
    void axis(const grow::AxisRow& a) override
    {
        axes.push_back(a);
        events.push_back({Event::axis, 0.0, static_cast<long long>(axes.size() - 1)});
    }
    void element(const grow::ElementRow& e) override
    {
        elements.push_back(e);
        elementAxis.push_back(axes.size() - 1);
        events.push_back({Event::element, 0.0, static_cast<long long>(elements.size() - 1)});
    }
    void endAxis(const grow::AxisRow&) override
    {
        events.push_back({Event::endAxis, 0.0, static_cast<long long>(axes.size() - 1)});
    }
    void endTime(double time) override { events.push_back({Event::endTime, time, 0}); }

    // Sends `sink` the same calls in the same order.
    void replay(grow::ElementSink& sink) const;

    const grow::AxisRow& axisOf(std::size_t element) const { return axes[elementAxis[element]]; }

    std::vector<grow::AxisRow> axes;
    std::vector<grow::ElementRow> elements;  // their axisRow is set again on replay

private:
    struct Event {
        enum Kind { beginTime, axis, element, endAxis, endTime } kind;
        double time;
        long long index;
    };
    std::vector<Event> events;
    std::vector<std::size_t> elementAxis;
};

}  // namespace pemlo_python

#endif
