// The host framework's lock class.
#include "host/felkanMutex.h"

felkanMutex::felkanMutex() = default;
felkanMutex::~felkanMutex() = default;

void felkanMutex::lock()
{
    mutex.lock();
}
void felkanMutex::unlock()
{
    mutex.unlock();
}
