#include "model/ParameterText.h"  // compiles on its own
