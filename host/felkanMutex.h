// The host framework's lock class, held by every channel for its callers.
#ifndef FELKAN_MUTEX_H
#define FELKAN_MUTEX_H

#include <mutex>

class felkanMutex {
public:
    felkanMutex();
    ~felkanMutex();
    felkanMutex(const felkanMutex&) = delete;
    felkanMutex& operator=(const felkanMutex&) = delete;

    void lock();
    void unlock();

private:
    std::mutex mutex;
};

#endif
