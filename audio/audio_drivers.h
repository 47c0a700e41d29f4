// The audio driver records that serve track outputs (ASIO first, then the
// Windows audio driver): their device type, their port count and the
// routine that delivers a track's events to one of their outputs. No driver
// is set up in this build: every slot is empty and an output has nothing to
// deliver to.
#pragma once
#include <cstdint>

#include "model/send_routines.h"

// An audio driver record of the engine (ASIO, Windows audio).
struct AudioDriverOps;
constexpr int32_t kTrackOutputDrivers = 2;
// The driver records that serve track outputs, ASIO first; null when absent.
extern AudioDriverOps* gAudioDrivers[kTrackOutputDrivers];
uint8_t AudioDriverDeviceType(const AudioDriverOps* driver);
int32_t AudioDriverPortCount(const AudioDriverOps* driver);
// The routine that delivers a track's events to an output of the driver.
MidiSendRoutine AudioDriverEventCallback(const AudioDriverOps* driver);
