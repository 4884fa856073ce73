#include "host/GeomBrancTOVR.h"  // compiles on its own
