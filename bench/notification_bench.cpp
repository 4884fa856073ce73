// The plug-in's four notifications end to end, each against the host doing
// the same work itself with the plug-in's answer known in advance.
#include "bench/bench_sets.h"
#include "bench/cases.h"
#include "bench/run_case.h"

void registerNotificationBenchmarks()
{
    registerCase<PositionThroughPlugin>("position/plugin");
    registerCase<PositionFloor>("position/floor");
    registerCase<PositionArithmeticFloor>("position/arithmetic");
    registerCase<SizeThroughPlugin<messageFelkanElemLength>>("length/plugin");
    registerCase<SizeFloor<messageFelkanElemLength>>("length/floor");
    registerCase<SizeThroughPlugin<messageFelkanElemDiameter>>("diameter/plugin");
    registerCase<SizeFloor<messageFelkanElemDiameter>>("diameter/floor");
    registerCase<AxisQueryThroughPlugin>("axis-query/plugin");
    registerCase<AxisQueryFloor>("axis-query/floor");
}
