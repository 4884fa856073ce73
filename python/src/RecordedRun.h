// A run of the demo host as its pass sent it, kept to hand out as columns and to replay into writers.
#ifndef PEMLO_PYTHON_RECORDED_RUN_H
#define PEMLO_PYTHON_RECORDED_RUN_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/grow/ElementSink.h"

namespace pemlo_python {

// The elements as the columns Python receives, one entry (or 3, or 16) per
// element, plus the few figures the writers read that no column holds. A row
// is rebuilt from them exactly: the directions, the base and the tip come from
// the frame as the pass itself took them, the identity from the axis, the bend
// and twist so far from the bends and twists before it (replay adds them up in
// the pass's own order).
struct ElementColumns {
    void reserve(std::size_t n);
    void append(const grow::ElementRow& e, const grow::AxisRow& axis);
    grow::ElementRow row(std::size_t i, const grow::AxisRow& axis) const;
    std::size_t size() const { return length.size(); }

    std::vector<double> time;
    std::vector<std::int32_t> plant, axis, parent, rank, element, category;
    std::vector<std::uint8_t> kind;
    std::vector<float> axisAge, internodeAge;
    std::vector<double> length, diameter;
    std::vector<float> position, main;  // 3 an element
    std::vector<float> frame;           // 16 an element, row by row
    std::vector<double> bend, twist;
    // For the writers only.
    std::vector<double> hostLength, hostDiameter;
    std::vector<float> hostMain, hostNormal;  // 3 an element
};

class RecordedRun : public grow::ElementSink {
public:
    // Room for `expectedElements` rows (an upper bound is fine: room never written takes no memory).
    explicit RecordedRun(std::size_t expectedElements = 0) { elements.reserve(expectedElements); }

    void beginTime(double time, int timeIndex) override
    {
        events.push_back({Event::Kind::beginTime, time, timeIndex, 0});
    }
    void axis(const grow::AxisRow& a) override
    {
        axes.push_back(a);
        events.push_back({Event::Kind::axis, 0.0, static_cast<long long>(axes.size() - 1), 0});
    }
    void element(const grow::ElementRow& e) override
    {
        if (events.empty() || events.back().kind != Event::Kind::elements) {
            events.push_back({Event::Kind::elements, 0.0, static_cast<long long>(elements.size()), 0});
        }
        elements.append(e, axes.back());
        ++events.back().count;
    }
    void endAxis(const grow::AxisRow&) override
    {
        events.push_back({Event::Kind::endAxis, 0.0, static_cast<long long>(axes.size() - 1), 0});
    }
    void endTime(double time) override { events.push_back({Event::Kind::endTime, time, 0, 0}); }

    // Sends `sink` the same calls in the same order.
    void replay(grow::ElementSink& sink) const;
    // The same for the one time the pass numbered `timeIndex`: its beginTime to its endTime.
    void replayTime(grow::ElementSink& sink, int timeIndex) const;

    std::vector<grow::AxisRow> axes;
    ElementColumns elements;

private:
    // Events `first` up to `last`, not included.
    void replayEvents(std::size_t first, std::size_t last, grow::ElementSink& sink) const;

    struct Event {
        enum class Kind { beginTime, axis, elements, endAxis, endTime } kind;
        double time;
        long long index;  // the axis; for elements, the first
        long long count;  // elements only: how many follow, all of the last axis sent
    };
    std::vector<Event> events;
};

}  // namespace pemlo_python

#endif
