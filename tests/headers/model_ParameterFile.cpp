#include "model/ParameterFile.h"  // compiles on its own
