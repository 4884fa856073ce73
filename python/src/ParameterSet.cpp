// A plug-in object built for its parameters, with what reading its file gave: labels and the read report.
#include "python/src/ParameterSet.h"

#include <sstream>

#include "python/src/ParameterFields.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/Findings.h"
#include "tools/check/JsonReport.h"

namespace pemlo_python {

namespace {

// The handlers of these objects register under this owner, which no pass notifies.
char parametersOwner;

// The checker's name of the stop reason, so that both speak alike.
std::string stopName(const CheckedFile& file)
{
    return reportAsJson(file, {})["read"]["stop"].get<std::string>();
}

int stopLine(const CheckedFile& file)
{
    switch (file.report.stop) {
        case ParameterReadStop::notANumber:
        case ParameterReadStop::outOfRange: return file.lineOf(file.report.wordOffset);
        case ParameterReadStop::endOfFile: return file.lastItemLine();
        default: return 0;
    }
}

}  // namespace

ParameterSet::ParameterSet()
{
    std::istringstream nothing;
    ParameterReadReport report;
    object = std::make_unique<PemloPlugin>(nothing, &parametersOwner, report);
}

ParameterSet ParameterSet::fromFile(const std::string& path)
{
    CheckedFile file = checkFile(path);
    ParameterSet set;
    copyParameters(*file.plugin, set.plugin());
    set.path = path;
    for (const ParameterEntryTrace& trace : file.report.labels) {
        if (trace.entry >= 1 && trace.entry <= parameterEntryCount) set.labels[trace.entry] = trace.label;
    }
    set.outcome.stop = stopName(file);
    set.outcome.entry = file.report.stopEntry;
    set.outcome.line = stopLine(file);
    set.outcome.word = file.report.word;
    set.outcome.message = describeParameterProblem(path, file.report);
    set.outcome.entriesRead = file.report.entriesRead;
    return set;
}

ParameterSet ParameterSet::copy() const
{
    ParameterSet twin;
    copyParameters(plugin(), twin.plugin());
    twin.path = path;
    twin.labels = labels;
    twin.outcome = outcome;
    return twin;
}

}  // namespace pemlo_python
