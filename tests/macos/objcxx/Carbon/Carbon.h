// Check aid: stands for the SDK header of this name (see apple_declarations.h).
#include "apple_declarations.h"
