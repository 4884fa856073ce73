// The four channels the plug-in listens on, as this executable sees them.
#include "PluginChannels.h"

#include "framework/messages.h"
#include "framework/notifier.h"

namespace {

// Counts the entries whose flag is set. A withdrawn subscriber can stay in the map as an inactive
// entry, so the map's size would be too high.
template <class M>
int activeEntries()
{
    int active = 0;
    for (const auto& entry : Felkan::notifier<M>::instance()->get_subscriber_map())
        if (entry.second) ++active;
    return active;
}

}  // namespace

int activeSubscribersOnPluginChannels()
{
    return activeEntries<messageFelkanElemPosition>() + activeEntries<messageFelkanElemDiameter>() +
           activeEntries<messageFelkanElemLength>() + activeEntries<messageAxeRef>();
}

void cullPluginChannels()
{
    // Inactive entries still occupy memory, so live allocation counts are comparable only after
    // this pass; the active count is the same without it.
    Felkan::notifier<messageFelkanElemPosition>::instance()->cull_unregistered_subscribers();
    Felkan::notifier<messageFelkanElemDiameter>::instance()->cull_unregistered_subscribers();
    Felkan::notifier<messageFelkanElemLength>::instance()->cull_unregistered_subscribers();
    Felkan::notifier<messageAxeRef>::instance()->cull_unregistered_subscribers();
}
