// A parameter set as Python holds it: the model's parameters, with what reading its file gave: labels and the
// read report.
#include "python/src/ParameterSet.h"

#include <algorithm>
#include <sstream>

#include "model/ParameterFile.h"

namespace pemlo_python {

namespace {

int lineOf(const std::string& text, long long offset)
{
    if (offset < 0 || offset > static_cast<long long>(text.size())) return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// The line where reading stopped: the failed item's, or for a file that ended
// early the line of its last item.
int stopLine(const std::string& text, const ParameterReadReport& report)
{
    switch (report.stop) {
        case ParameterReadStop::notANumber:
        case ParameterReadStop::outOfRange:
            return lineOf(text, report.wordOffset);
        case ParameterReadStop::endOfFile: {
            const std::size_t last = text.find_last_not_of(" \t\n\v\f\r");
            return last == std::string::npos ? 0 : lineOf(text, static_cast<long long>(last));
        }
        default:
            return 0;
    }
}

}  // namespace

ParameterSet ParameterSet::fromBytes(const std::string& path, const std::string& bytes)
{
    ParameterSet set;
    std::istringstream in(bytes);
    const ParameterReadReport report = readParameters(in, set.plugin());
    set.path = path;
    for (const ParameterEntryTrace& trace : report.labels) {
        if (trace.entry >= 1 && trace.entry <= parameterEntryCount) set.labels[trace.entry] = trace.label;
    }
    set.outcome.stop = parameterReadStopName(report.stop);
    set.outcome.entry = report.stopEntry;
    set.outcome.line = stopLine(bytes, report);
    set.outcome.word = report.word;
    set.outcome.message = describeParameterProblem(path, report);
    set.outcome.entriesRead = report.entriesRead;
    return set;
}

ParameterSet ParameterSet::copy() const
{
    ParameterSet twin;
    twin.object = object;
    twin.path = path;
    twin.labels = labels;
    twin.outcome = outcome;
    return twin;
}

}  // namespace pemlo_python
