#include "host/GeomElem.h"  // compiles on its own
