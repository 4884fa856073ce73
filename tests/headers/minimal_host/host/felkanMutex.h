// The host's lock class with nothing but the constructor and destructor the channel uses.
#ifndef FELKAN_MUTEX_H
#define FELKAN_MUTEX_H

class felkanMutex {
public:
    felkanMutex();
    ~felkanMutex();
    felkanMutex(const felkanMutex&) = delete;
    felkanMutex& operator=(const felkanMutex&) = delete;
};

#endif
