// The stand-ins in audio/ for the routines and slots audio/ will own; each
// part says what it answers until then.
#include "audio/devices/audio_drivers.h"
#include "audio/audio_idle.h"

// STAND-IN(audio): the service pass finds no input start key to look
// after.
int32_t CollectInputStartKeys(int32_t*, int32_t) { return 0; }

// STAND-IN(audio): there is no spare output entry to reset.
void ResetSpareOutputEntry(int16_t) {}
