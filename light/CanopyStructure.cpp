#include "light/CanopyStructure.h"
