#include "plugin/ParameterFile.h"  // compiles on its own
