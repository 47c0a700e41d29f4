// No keyboard window exists in this build, so nothing is ever mapped.
#include "generators/key_map.h"

#include "platform/status.h"

int32_t PollKeyboardMap() { return kErrNotHandled; }
