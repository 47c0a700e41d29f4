// No plug-in host runs in this build: no plug-in asks for the tick duration.
#include "plugins/tick_duration.h"

void SetAudioTickDuration(int32_t) {}
