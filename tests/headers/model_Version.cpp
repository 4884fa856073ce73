#include "model/Version.h"  // compiles on its own
