#include "model/Table.h"  // compiles on its own
