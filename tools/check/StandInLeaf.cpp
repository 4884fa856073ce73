// One leaf axis of the stand-in host, through which the checker runs the plug-in's position handler for the midrib.
#include "tools/check/StandInLeaf.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "framework/messages.h"
#include "host/Scheduler.h"

namespace check {

namespace {

// Sets the host clock for one call and puts it back however the call ends.
class ClockAt {
public:
    explicit ClockAt(double time) : before(Scheduler::instance()->getTopClock())
    {
        Scheduler::instance()->setTopClock(time);
    }
    ~ClockAt() { Scheduler::instance()->setTopClock(before); }
    ClockAt(const ClockAt&) = delete;
    ClockAt& operator=(const ClockAt&) = delete;

private:
    const double before;
};

}  // namespace

StandInLeaf::StandInLeaf(const model::Parameters& parameters, int elements, float elementLength)
    : leaf(false), node(&branch)
{
    const std::int64_t lowest = std::max<std::int64_t>(parameters.leafMinCategory, INT_MIN);
    const std::int64_t highest = std::min<std::int64_t>(parameters.leafMaxCategory, INT_MAX);
    leaf = lowest <= highest;
    gu.categoryValue = static_cast<double>(lowest);
    branch.categoryValue = static_cast<double>(lowest);
    branch.setBud(&bud);
    branch.setInternodeCount(elements);
    branch.setCurrent(&gu, &internode, 0);
    geometry.hierarc = &node;
    elem.geomBranc = &geometry;
    elem.length = elementLength;
}

Felkan::Matrix4 StandInLeaf::placed(PemloPlugin& plugin, int index, const Felkan::Matrix4& arrived,
                                    double age)
{
    const ClockAt clock(age);
    branch.setCurrent(&gu, &internode, index);
    paramElemPosition record;
    record.elem = &elem;
    record.matrix = arrived;
    try {
        plugin.positionPlugin->on_notify(messageFelkanElemPosition(), &record);
    } catch (const std::exception&) {
        // The channel swallows a handler's failure; the handler changed nothing.
    }
    return record.matrix;
}

}  // namespace check
