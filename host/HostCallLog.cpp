// Optional record of the calls made into the stand-in host.
#include "host/HostCallLog.h"

#include <algorithm>

// Host calls append their names to the log this selects; null, the initial value, turns recording
// off.
HostCallLog* currentHostCallLog = nullptr;

int HostCallLog::count(const std::string& name) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

void setHostCallLog(HostCallLog* log)
{
    currentHostCallLog = log;
}

void recordHostCall(HostCallLog& log, const char* name)
{
    log.calls.push_back(name);
}

ScopedHostCallLog::ScopedHostCallLog()
{
    setHostCallLog(&log);
}

ScopedHostCallLog::~ScopedHostCallLog()
{
    // Runs before the member log is destroyed, so later host calls do not write into a dead log.
    setHostCallLog(nullptr);
}
