// The host's scheduler: the process-wide simulation clock.
#include "host/Scheduler.h"

#include "host/HostCallLog.h"

Scheduler* Scheduler::instance()
{
    logHostCall("Scheduler::instance");
    // Built on the first call, with its clock at 0.0; every later call returns this same object,
    // never a copy.
    static Scheduler scheduler;
    return &scheduler;
}

double Scheduler::getTopClock()
{
    logHostCall("Scheduler::getTopClock");
    return topClock;
}

void Scheduler::setTopClock(double time)
{
    topClock = time;
}
