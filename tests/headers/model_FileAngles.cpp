#include "model/FileAngles.h"  // compiles on its own
