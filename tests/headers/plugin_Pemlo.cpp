#include "plugin/Pemlo.h"  // compiles on its own
