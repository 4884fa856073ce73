// A second module built with the framework headers, loaded beside the plug-in
// to show that every module reaches the same channels.
#include "framework/messages.h"
#include "framework/notifier.h"

namespace {

// Counts the axis queries that reach it.
class CountingSubscriber : public Felkan::subscriber<messageAxeRef> {
public:
    explicit CountingSubscriber(void* owner_) : Felkan::subscriber<messageAxeRef>(owner_) {}
    void on_notify(const messageAxeRef&, Felkan::paramMsg*) override { ++heard; }

    int heard = 0;
};

}  // namespace

// This module's own view of three channels, one of them with no subscriber in
// the plug-in.
extern "C" void* pemlo_probe_axe_ref_channel()
{
    return Felkan::notifier<messageAxeRef>::instance();
}
extern "C" void* pemlo_probe_elem_position_channel()
{
    return Felkan::notifier<messageFelkanElemPosition>::instance();
}
extern "C" void* pemlo_probe_geom_channel()
{
    return Felkan::notifier<messageGeom>::instance();
}

// Sends an axis query from this module.
extern "C" void pemlo_probe_send_axe_ref(Felkan::paramMsg* record, void* owner)
{
    Felkan::notifier<messageAxeRef>::instance()->notify(messageAxeRef(), record, owner);
}

// A subscriber of this module on the axis-query channel.
extern "C" void* pemlo_probe_listen(void* owner)
{
    return new CountingSubscriber(owner);
}
extern "C" int pemlo_probe_heard(void* listener)
{
    return static_cast<CountingSubscriber*>(listener)->heard;
}
extern "C" void pemlo_probe_stop(void* listener)
{
    delete static_cast<CountingSubscriber*>(listener);
}
