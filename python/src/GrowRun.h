// One run of the demo host as Python holds it: the stand, its times, what the plug-in read, the recorded
// rows the writers and the light replay, and the summary.
#ifndef PEMLO_PYTHON_GROW_RUN_H
#define PEMLO_PYTHON_GROW_RUN_H

#include <string>
#include <vector>

#include "python/src/ParameterSet.h"
#include "python/src/RecordedRun.h"
#include "tools/grow/GrownRun.h"
#include "tools/grow/OutputFormats.h"
#include "tools/grow/Summary.h"

namespace pemlo_python {

// One grown run, with a copy of the parameters the plug-in held (the summary
// reads its tables after the plug-in object is gone).
struct GrowRun {
    grow::Stand stand;
    double plantSpacing = 0.0;  // the plant's, between neighbours of the stand
    std::vector<double> times;
    std::string parameterFile;
    std::string plantFile;  // empty for the built-in plant
    ParameterSet parameters;
    RecordedRun record;
    std::vector<grow::TimeSummary> summary;
    std::string log;  // what the plug-in wrote on standard output while it started

    grow::RunContext context(const std::string& folder, const std::string& title) const
    {
        grow::RunContext c;
        c.stand = &stand;
        c.times = times;
        c.timeSpacing = grow::timeSpacing(stand);
        c.parameterFile = parameterFile;
        c.title = title;
        c.plugin = &parameters.plugin();
        c.scratchFolder = folder;
        return c;
    }
};

}  // namespace pemlo_python

#endif
