#include "framework/messages.h"  // compiles on its own
