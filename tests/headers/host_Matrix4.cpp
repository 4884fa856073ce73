#include "host/Matrix4.h"  // compiles on its own
