// The progress window of long operations. The window itself comes with the
// dialog layer; until then a progress "window" shows nothing, is never
// cancelled, and every call succeeds.
#pragma once
#include <cstdint>

#include "platform/status.h"

// BeginProgress with no position, an update interval of 15 ticks and no
// window to centre over. Message index 1..39 of the "Progress" list, other
// values no message; template 0 gives 150.
OSErr BeginProgressDefault(int16_t message, int32_t start, int64_t end, int16_t templateId);
// A status other than 0 asks the operation to stop.
OSErr UpdateProgress(int64_t value);
void EndProgress();
