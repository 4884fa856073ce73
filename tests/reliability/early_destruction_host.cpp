// A host that uses a channel, then starts the plug-in, then makes the static
// that holds it: exit destroys that holder first, while the channels live. The
// holder deletes the plug-in and then sends one more round of notifications.
// Exits with status 0 when none of the deleted plug-in's handlers answers.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "HostPlant.h"
#include "PluginLibrary.h"
#include "framework/notifier.h"
#include "plugin/Pemlo.h"

namespace {

struct EarlyHolder {
    PemloPlugin* plugin = nullptr;
    ~EarlyHolder()
    {
        delete plugin;
        HostPlant plant(4);
        if (plant.sendRound().leafParameter75 == 1000000.0f) {
            std::fprintf(stderr, "a deleted plug-in's handler answered\n");
            std::_Exit(1);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PARAMETER_FILE\n", argv[0]);
        return 2;
    }
    try {
        static const PluginLibrary library;
        Felkan::notifier<messageAxeRef>::instance();  // the host's channels come first
        PemloPlugin* plugin = library.start(argv[1], nullptr);
        static EarlyHolder holder;
        holder.plugin = plugin;
        HostPlant plant(4);
        if (plant.sendRound().leafParameter75 != 1000000.0f) {
            std::fprintf(stderr, "the plug-in did not answer\n");
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
