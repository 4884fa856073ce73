#include "model/Laws.h"  // compiles on its own
