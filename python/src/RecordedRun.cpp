// A run of the demo host as its pass sent it, kept to hand out as columns and to replay into writers.
#include "python/src/RecordedRun.h"

#include <algorithm>

#include "tools/grow/GrownRun.h"
#include "tools/grow/GrowthPass.h"

namespace pemlo_python {

// Every field of a row is recorded or rebuilt below; a row that grows a field
// must be recorded here too, or the writers would replay it unset.
static_assert(sizeof(grow::ElementRow) == 264, "ElementRow changed: record its new fields in ElementColumns");

// Sizes are in scalars, not elements: for n = 10 the coordinate columns get room for 30 floats and
// the frame for 160.
void ElementColumns::reserve(std::size_t n)
{
    for (auto* c : {&time, &length, &diameter, &bend, &twist, &hostLength, &hostDiameter}) c->reserve(n);
    for (auto* c : {&plant, &axis, &parent, &rank, &element, &category}) c->reserve(n);
    kind.reserve(n);
    axisAge.reserve(n);
    internodeAge.reserve(n);
    for (auto* c : {&position, &main, &hostMain, &hostNormal}) c->reserve(3 * n);
    frame.reserve(16 * n);
}

// Each call adds one element to all the columns, so an index means the same element in each of
// them. The category and axis age come from the axis row, the rest from the element row.
void ElementColumns::append(const grow::ElementRow& e, const grow::AxisRow& a)
{
    time.push_back(e.time);
    plant.push_back(e.plant);
    axis.push_back(e.axis);
    parent.push_back(e.parent);
    kind.push_back(static_cast<std::uint8_t>(grow::kindCode(e.kind)));
    rank.push_back(e.rank);
    element.push_back(e.element);
    category.push_back(a.category);
    axisAge.push_back(a.age);
    internodeAge.push_back(e.internodeAge);
    length.push_back(e.length);
    diameter.push_back(e.diameter);
    grow::appendCoordinates(position, e.position);
    grow::appendCoordinates(main, e.main);
    frame.insert(frame.end(), e.frame, e.frame + 16);
    bend.push_back(e.bending);
    twist.push_back(e.torsion);
    hostLength.push_back(e.hostLength);
    hostDiameter.push_back(e.hostDiameter);
    grow::appendCoordinates(hostMain, e.hostMain);
    grow::appendCoordinates(hostNormal, e.hostNormal);
}

// Takes the time and identity from the axis row instead of their columns, so `a` must be the axis
// the element was recorded under. The bend and twist are this element's own; replayEvents adds the
// running totals afterwards.
grow::ElementRow ElementColumns::row(std::size_t i, const grow::AxisRow& a) const
{
    grow::ElementRow r;
    // The row keeps a pointer to `a`, which must therefore outlive it.
    r.axisRow = &a;
    r.time = a.time;
    r.plant = a.plant;
    r.axis = a.axis;
    r.parent = a.parent;
    r.kind = a.kind;
    r.rank = a.rank;
    r.element = element[i];
    r.internodeAge = internodeAge[i];
    r.length = length[i];
    r.diameter = diameter[i];
    r.hostLength = hostLength[i];
    r.hostDiameter = hostDiameter[i];
    // Element 2, for example, owns floats 32 to 47.
    std::copy(frame.begin() + static_cast<std::ptrdiff_t>(16 * i),
              frame.begin() + static_cast<std::ptrdiff_t>(16 * i + 16), r.frame);
    // Works from the frame, so it must follow the copy above.
    grow::placeRowFromFrame(r);
    r.hostMain = grow::coordinatesAt(hostMain, i);
    r.hostNormal = grow::coordinatesAt(hostNormal, i);
    r.bending = bend[i];
    r.torsion = twist[i];
    return r;
}

void RecordedRun::replay(grow::ElementSink& sink) const
{
    replayEvents(0, events.size(), sink);
}

void RecordedRun::replayTime(grow::ElementSink& sink, int timeIndex) const
{
    // When no time has this index, both searches end at events.size() and nothing is sent.
    std::size_t first = 0;
    const auto starts = [&](const Event& e) {
        return e.kind == Event::Kind::beginTime && e.index == timeIndex;
    };
    while (first < events.size() && !starts(events[first])) ++first;
    std::size_t last = first;
    while (last < events.size() && events[last].kind != Event::Kind::endTime) ++last;
    // The + 1 takes in the endTime event itself; the minimum keeps the range within the events
    // when the search found none.
    replayEvents(first, std::min(last + 1, events.size()), sink);
}

void RecordedRun::replayEvents(std::size_t first, std::size_t last, grow::ElementSink& sink) const
{
    // Set by an axis event, which must come before any elements event in the range, since that one
    // dereferences it.
    const grow::AxisRow* current = nullptr;
    // The bend and twist so far, added up as the pass adds them.
    grow::RunningTurn runningTurn;
    for (std::size_t k = first; k < last; ++k) {
        const Event& e = events[k];
        // What `index` means depends on the kind: the time's number for beginTime, a place in
        // `axes` for axis and endAxis, the first element for elements.
        switch (e.kind) {
            case Event::Kind::beginTime:
                sink.beginTime(e.time, static_cast<int>(e.index));
                break;
            case Event::Kind::axis:
                current = &axes[static_cast<std::size_t>(e.index)];
                sink.axis(*current);
                break;
            case Event::Kind::elements:
                // An event with index 5 and count 3 sends elements 5, 6 and 7.
                for (long long i = e.index; i < e.index + e.count; ++i) {
                    grow::ElementRow row = elements.row(static_cast<std::size_t>(i), *current);
                    runningTurn.addTo(row);
                    sink.element(row);
                }
                break;
            case Event::Kind::endAxis:
                sink.endAxis(axes[static_cast<std::size_t>(e.index)]);
                break;
            case Event::Kind::endTime:
                sink.endTime(e.time);
                break;
        }
    }
}

}  // namespace pemlo_python
