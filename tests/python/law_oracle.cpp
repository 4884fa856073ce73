// The plug-in's laws called directly in C++, row by row, for the Python module's tests to match.
//
// law_oracle PARAMS LAW INPUT OUTPUT
//   LAW: bending | torsion (4 columns: position, element length, axis length, age),
//        table:NAME (1 column: age), shrink:length | shrink:diameter (2 columns: internode age, value).
//   INPUT: rows of float64 columns; float arguments are rounded to single precision.
//   OUTPUT: one float64 per row, the plug-in's result (a float widened, or the record's double).
// A row whose law throws gets NaN with the sign bit and payload 1, and the message goes to standard error.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/notifier.h"
#include "host/HostBranch.h"
#include "host/Scheduler.h"
#include "plugin/Pemlo.h"

namespace {

char owner;

std::vector<double> readDoubles(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<double> values;
    double v = 0.0;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) values.push_back(v);
    return values;
}

double thrown()
{
    const std::uint64_t bits = 0xFFF8000000000001ull;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The shrunk value as the host gets it: through the length or diameter channel.
template <class Message>
double shrunk(PemloPlugin& plugin, float age, double value)
{
    HostBranch leaf(static_cast<double>(plugin.leafMinCategory));
    Scheduler::instance()->setTopClock(static_cast<double>(age));
    paramElemSize record(&leaf.elem, value);
    Felkan::notifier<Message>::instance()->notify({}, &record, &owner);
    return record.value;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: law_oracle PARAMS LAW INPUT OUTPUT\n";
        return 2;
    }
    PemloPlugin* plugin = StartPlugin(argv[1], &owner);
    const std::string law = argv[2];
    const std::vector<double> in = readDoubles(argv[3]);
    const std::map<std::string, Pemloparameter*> tables = {
        {"bendAngle", &plugin->bendAngle},       {"bendZoneLength", &plugin->bendZoneLength},
        {"torsionAngle", &plugin->torsionAngle}, {"tillerAngle", &plugin->tillerAngle},
        {"tillerValue", &plugin->tillerValue},
    };

    std::vector<double> out;
    auto f = [&in](std::size_t i) { return static_cast<float>(in[i]); };
    try {
        if (law == "bending" || law == "torsion") {
            for (std::size_t i = 0; i + 4 <= in.size(); i += 4) {
                try {
                    out.push_back(law == "bending"
                                      ? plugin->computeBending(0, f(i), f(i + 1), f(i + 2), f(i + 3))
                                      : plugin->computeTorsion(0, f(i), f(i + 1), f(i + 2), f(i + 3)));
                } catch (const std::out_of_range& e) {
                    std::cerr << e.what() << "\n";
                    out.push_back(thrown());
                }
            }
        } else if (law.rfind("table:", 0) == 0) {
            Pemloparameter* table = tables.at(law.substr(6));
            for (std::size_t i = 0; i < in.size(); ++i) {
                try {
                    out.push_back(table->getValue(f(i)));
                } catch (const std::out_of_range& e) {
                    std::cerr << e.what() << "\n";
                    out.push_back(thrown());
                }
            }
        } else if (law == "shrink:length" || law == "shrink:diameter") {
            for (std::size_t i = 0; i + 2 <= in.size(); i += 2) {
                out.push_back(law == "shrink:length"
                                  ? shrunk<messageFelkanElemLength>(*plugin, f(i), in[i + 1])
                                  : shrunk<messageFelkanElemDiameter>(*plugin, f(i), in[i + 1]));
            }
        } else {
            std::cerr << "law_oracle: unknown law " << law << "\n";
            return 2;
        }
    } catch (const std::out_of_range&) {
        std::cerr << "law_oracle: unknown table in " << law << "\n";
        return 2;
    }
    std::ofstream file(argv[4], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()),
               static_cast<std::streamsize>(out.size() * sizeof(double)));
    delete plugin;
    return file ? 0 : 1;
}
