// A plug-in object whose parameters a test sets by hand, and the one-point tables it sets them to.
#ifndef PEMLO_TESTS_SUPPORT_PLUGIN_WITHOUT_FILE_H
#define PEMLO_TESTS_SUPPORT_PLUGIN_WITHOUT_FILE_H

#include <memory>
#include <sstream>

#include "plugin/ParameterFile.h"
#include "plugin/Pemlo.h"

// Built from an empty stream: it reads nothing, reports nothing, and keeps
// every parameter at its initial value. Its handlers are registered under `owner`.
inline std::unique_ptr<PemloPlugin> pluginWithoutFile(void* owner)
{
    std::istringstream nothing;
    ParameterReadReport report;
    return std::make_unique<PemloPlugin>(nothing, owner, report);
}

// A table of one point, which gives `value` wherever it is read.
inline Pemloparameter constantTable(float value)
{
    Pemloparameter table;
    table.points = {{0.0f, value}};
    return table;
}

#endif
