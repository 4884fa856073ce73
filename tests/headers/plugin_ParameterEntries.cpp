#include "plugin/ParameterEntries.h"  // compiles on its own
