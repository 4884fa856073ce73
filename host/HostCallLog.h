// Optional record of the calls made into the stand-in host, for tests that
// check which host objects a handler consults and in what order.
#ifndef TOVR_HOST_CALL_LOG_H
#define TOVR_HOST_CALL_LOG_H

#include <string>
#include <vector>

struct HostCallLog {
    std::vector<std::string> calls;  // operation names, in call order

    int count(const std::string& name) const;
};

// Starts recording into `log` (nullptr stops). Set it before sending, from one thread.
void setHostCallLog(HostCallLog* log);

// The log being recorded into, or null. Inside the stand-in library only.
extern HostCallLog* currentHostCallLog __attribute__((visibility("hidden")));

// Appends one call to `log`; out of line, so that a host call without a log
// needs no registers saved and no stack frame.
void recordHostCall(HostCallLog& log, const char* name);

// Records one call when a log is set: the test inline in every host call, the
// recording only behind it.
inline void logHostCall(const char* name)
{
    if (__builtin_expect(currentHostCallLog != nullptr, 0)) recordHostCall(*currentHostCallLog, name);
}

// Records the host calls made while it lives, into its own log.
class ScopedHostCallLog {
public:
    ScopedHostCallLog();
    ~ScopedHostCallLog();
    ScopedHostCallLog(const ScopedHostCallLog&) = delete;
    ScopedHostCallLog& operator=(const ScopedHostCallLog&) = delete;

    HostCallLog log;
};

#endif
