#include "model/AxisQueries.h"  // compiles on its own
