#include "framework/notifier.h"  // compiles on its own
