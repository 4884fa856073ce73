#include "host/HostCallLog.h"  // compiles on its own
