// No keyboard window exists in this build, so nothing is ever mapped.
#include "generators/key_map.h"

int32_t PollKeyboardMap() { return -9874; }
