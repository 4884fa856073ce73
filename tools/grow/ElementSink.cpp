// Passing a run's rows to several sinks.
#include "tools/grow/ElementSink.h"

namespace grow {

KindCode kindCode(AxisKind kind)
{
    switch (kind) {
    case AxisKind::mainStem: return mainStemCode;
    case AxisKind::tiller: return tillerCode;
    case AxisKind::leaf: return leafCode;
    }
    return leafCode;
}

void SinkFan::beginTime(double time, int timeIndex)
{
    for (ElementSink* s : sinks) s->beginTime(time, timeIndex);
}

void SinkFan::axis(const AxisRow& axis)
{
    for (ElementSink* s : sinks) s->axis(axis);
}

void SinkFan::element(const ElementRow& element)
{
    for (ElementSink* s : sinks) s->element(element);
}

void SinkFan::endAxis(const AxisRow& axis)
{
    for (ElementSink* s : sinks) s->endAxis(axis);
}

void SinkFan::endTime(double time)
{
    for (ElementSink* s : sinks) s->endTime(time);
}

void SinkFan::endRun()
{
    for (ElementSink* s : sinks) s->endRun();
}

}  // namespace grow
