#include "host/TovrRecords.h"  // compiles on its own
