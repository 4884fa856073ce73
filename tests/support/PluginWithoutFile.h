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

// The laws of the handler tests' worked case: a zone centred at mid-axis over
// 0.6 of it, 0.2 long, bending 1 rad; torsion of 1.5 rad from 0.2 to its peak at 0.5.
inline void setWorkedCaseLaws(PemloPlugin& plugin)
{
    plugin.bendZoneCenter = 0.5f;
    plugin.bendZoneShare = 0.6f;
    plugin.bendZoneLength = constantTable(0.2f);
    plugin.bendAngle = constantTable(1.0f);
    plugin.torsionStart = 0.2f;
    plugin.torsionPeak = 0.5f;
    plugin.torsionAngle = constantTable(1.5f);
}

#endif
