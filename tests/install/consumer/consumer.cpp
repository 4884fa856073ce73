// Another project's program on the installed package: the model reads a parameter file, a channel carries a
// message.
#include <cstdio>
#include <fstream>

#include "framework/messages.h"
#include "framework/notifier.h"
#include "model/ParameterFile.h"
#include "model/Parameters.h"
#include "model/Version.h"

namespace {

// Reads the parameter file named on the command line, sends one axis message to its own
// subscriber, then prints a bending angle and the number of calls received; it exits with 2 on
// wrong usage, 1 when the read fails or the count is not one, and 0 otherwise.
struct Counter : Felkan::subscriber<messageAxeRef> {
    explicit Counter(void* owner) : Felkan::subscriber<messageAxeRef>(owner) {}
    void on_notify(const messageAxeRef&, Felkan::paramMsg*) override { ++calls; }
    int calls = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    std::ifstream file(argv[1]);
    model::Parameters parameters;
    const ParameterReadReport report = readParameters(file, parameters);
    if (report.failed()) {
        std::printf("%s\n", describeParameterProblem(argv[1], report).c_str());
        return 1;
    }
    // Counter and notify get the same owner address, so the message reaches this subscriber; the
    // char's value is not used.
    char owner = 0;
    Counter counter(&owner);
    Felkan::notifier<messageAxeRef>::instance()->notify(messageAxeRef(), nullptr, &owner);
    std::printf("pemlo %s: bending %.6f, %d notification\n", model::version(),
                parameters.computeBending(0, 0.5f, 0.1f, 1.0f, 30.0f), counter.calls);
    return counter.calls == 1 ? 0 : 1;
}
