// A host that destroys the plug-in object only after the channels are gone: its
// holder is a static made before the first channel use, so exit destroys it last.
// Exits with status 0 when that is harmless. Built twice: once with the host
// sending on the channels itself (the executable's copy of each channel is then
// the one in use), once leaving them to the plug-in.
#include <cstdio>
#include <exception>
#include <string>

#include "PluginLibrary.h"
#include "plugin/Pemlo.h"

#if PEMLO_HOST_SENDS
#include "HostPlant.h"
#include "host/Scheduler.h"
#endif

namespace {

struct LateHolder {
    PemloPlugin* plugin = nullptr;
    ~LateHolder() { delete plugin; }
};

LateHolder holder;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PARAMETER_FILE\n", argv[0]);
        return 2;
    }
    try {
        static const PluginLibrary library;
        holder.plugin = library.start(argv[1], &holder);
#if PEMLO_HOST_SENDS
        Scheduler::instance()->setTopClock(HostPlant::clock);
        HostPlant plant(4);
        if (plant.sendRound().leafParameter75 != 1000000.0f) {
            std::fprintf(stderr, "the plug-in did not answer\n");
            return 1;
        }
#endif
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
