#include "model/ParameterEntries.h"  // compiles on its own
