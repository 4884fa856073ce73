#include "model/Shrink.h"  // compiles on its own
