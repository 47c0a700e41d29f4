// The audio set-up's choices as the engine carries them out; "Audio Setup"
// (dialog 140, windows/audio_setup_dialog.h) goes through them.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioDriverOps;

// Whether the driver offers "Device Options...": it has its own setup.
// With no record bit depth yet, the inputs' formats are readied first.
bool EnableDeviceOptions(AudioDriverOps* driver);
// Opens the n-th PortAudio device with outputs (counting from 0) for output
// and input and makes Windows audio the device type; the settings are saved.
// -43 when it does not open, -9996 when there is no such device.
OSErr SelectWinOutputDevice(int32_t index);
// Makes ASIO the device type and opens the named driver (null or empty:
// closes the open one). -43 when it does not open.
OSErr SelectAsioDriver(const char* name);
// The record setup's format word: 2 once the audio setup changed the
// default driver.
extern int16_t gRecordSetupFormat;
