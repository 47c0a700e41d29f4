// The stand-ins in audio/ for the routines and slots audio/ will own; each
// part says what it answers until then.
#include "audio/audio_commands.h"
#include "audio/devices/audio_drivers.h"
#include "audio/audio_idle.h"

// STAND-IN(audio): ReWire is not built yet: its command does nothing, it
// stays off, and the service pass finds no ReWire device or input start key
// to look after.
uint8_t gRewireState = 0;
int16_t gRewireDevice = -1;
void* gRewireDeviceHandle = nullptr;

void RewireCommand(int16_t) {}

void ReWireIdle() {}
int32_t CollectInputStartKeys(int32_t*, int32_t) { return 0; }

// STAND-IN(audio): there is no spare output entry to reset.
void ResetSpareOutputEntry(int16_t) {}
