// The plug-in's shrink of one leaf element, run through its own handler code on a stand-in host branch.
#include "python/src/ShrinkLaw.h"

#include <cstdint>
#include <limits>

#include "host/Scheduler.h"
#include "tests/support/HostBranch.h"

namespace pemlo_python {

std::optional<int> leafCategory(PemloPlugin& plugin)
{
    const std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    const std::int64_t first = plugin.leafMinCategory < lowest ? lowest : plugin.leafMinCategory;
    if (first > highest || first > plugin.leafMaxCategory) return std::nullopt;
    const int category = static_cast<int>(first);
    if (!plugin.isLeaf(category)) return std::nullopt;
    return category;
}

ShrinkLaw::ShrinkLaw(PemloPlugin& plugin_)
    : plugin(plugin_), category(leafCategory(plugin_)), clockBefore(Scheduler::instance()->getTopClock())
{
}

ShrinkLaw::~ShrinkLaw() { Scheduler::instance()->setTopClock(clockBefore); }

double ShrinkLaw::operator()(geomType kind, float age, double value)
{
    if (!category) return value;
    // Internode born at 0: the clock is the age, which the plug-in rounds back to itself.
    HostBranch leaf(static_cast<double>(*category));
    Scheduler::instance()->setTopClock(static_cast<double>(age));
    paramElemSize record(&leaf.elem, value);
    plugin.shrink(kind, &record);
    return record.value;
}

}  // namespace pemlo_python
