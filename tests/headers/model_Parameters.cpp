#include "model/Parameters.h"  // compiles on its own
