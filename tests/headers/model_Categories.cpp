#include "model/Categories.h"  // compiles on its own
