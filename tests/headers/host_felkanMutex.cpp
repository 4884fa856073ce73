#include "host/felkanMutex.h"  // compiles on its own
