#include "plugin/AxisQueries.h"  // compiles on its own
