#include "host/Vector3.h"  // compiles on its own
