#include "host/Scheduler.h"  // compiles on its own
