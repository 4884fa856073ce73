#include "model/QueryAnswers.h"  // compiles on its own
