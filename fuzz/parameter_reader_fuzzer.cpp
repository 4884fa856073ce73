// Feeds arbitrary bytes, as a parameter file, through the plug-in's own reading
// code on a stream, then through what reads the result: the diagnostic, the
// category tests, the tables and the laws.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/messages.h"
#include "framework/notifier.h"
#include "plugin/ParameterFile.h"
#include "plugin/Pemlo.h"

namespace {

// Ages and positions that reach every branch of the look-ups and laws.
const float probes[] = {-1.0f, 0.0f, 0.25f, 1.0f, 20.0f, 60.0f, 1.0e30f};

void useTable(Pemloparameter& table)
{
    for (const float x : probes) {
        try {
            volatile float y = table.getValue(x);
            (void)y;
        } catch (const std::out_of_range&) {  // an empty table
        }
    }
}

void useLaws(PemloPlugin& plugin)
{
    for (const float age : probes)
        for (const float s : probes) {
            try {
                volatile float b = plugin.computeBending(3, s, 0.5f, 10.0f, age);
                volatile float t = plugin.computeTorsion(3, s, 0.5f, 10.0f, age);
                (void)b;
                (void)t;
            } catch (const std::out_of_range&) {
            }
        }
}

// Each object's withdrawn handlers leave inactive entries until an erase pass.
void cullChannels()
{
    Felkan::notifier<messageFelkanElemPosition>::instance()->cull_unregistered_subscribers();
    Felkan::notifier<messageFelkanElemDiameter>::instance()->cull_unregistered_subscribers();
    Felkan::notifier<messageFelkanElemLength>::instance()->cull_unregistered_subscribers();
    Felkan::notifier<messageAxeRef>::instance()->cull_unregistered_subscribers();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    {
        ParameterReadReport report;
        PemloPlugin plugin(in, nullptr, report);
        volatile std::size_t described = describeParameterProblem("fuzz.param", report).size();
        (void)described;
        for (const int c : {-1, 0, 1, 2, 3, 999, 1000})
            if (plugin.isLeaf(c) && plugin.isTiller(c)) (void)c;
        useTable(plugin.bendAngle);
        useTable(plugin.bendZoneLength);
        useTable(plugin.torsionAngle);
        useTable(plugin.tillerAngle);
        useTable(plugin.tillerValue);
        useLaws(plugin);
    }
    // The items kept for tools lie inside the input, in order, and the stream
    // reads the same fields with them as without.
    {
        std::istringstream again(std::string(reinterpret_cast<const char*>(data), size));
        ParameterReadReport unused;
        std::istringstream nothing;
        PemloPlugin plugin(nothing, nullptr, unused);
        std::vector<ParameterItem> items;
        const ParameterReadReport report = readParameters(again, plugin, items);
        long long end = 0;
        for (const ParameterItem& item : items) {
            if (item.offset < end || item.offset + item.length > static_cast<long long>(size))
                __builtin_trap();
            end = item.offset + item.length;
        }
        if (report.labels.size() > items.size()) __builtin_trap();
    }
    cullChannels();
    return 0;
}
