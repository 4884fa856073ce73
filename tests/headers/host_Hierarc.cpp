#include "host/Hierarc.h"  // compiles on its own
