// No audio driver is set up in this build: the slots stay empty, a driver
// has no type and no ports, and its outputs deliver nothing.
#include "audio/audio_drivers.h"

AudioDriverOps* gAudioDrivers[kTrackOutputDrivers] = {};

uint8_t AudioDriverDeviceType(const AudioDriverOps*) { return 0; }
int32_t AudioDriverPortCount(const AudioDriverOps*) { return 0; }
MidiSendRoutine AudioDriverEventCallback(const AudioDriverOps*) { return SendNothing; }
