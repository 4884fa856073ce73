#include "host/BrancTOVR.h"  // compiles on its own
