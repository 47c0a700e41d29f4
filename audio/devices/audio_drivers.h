// The audio drivers as start-up and quit reach them: the static driver
// records, the two device records (ASIO first, then Windows audio), the
// chain of those whose initialisation answered, the audio preferences read
// before the drivers start, and the spare output entry set up once the
// default device type is known.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioDriverOps;

// ASIO (device type 17), Windows audio (24) and render to file (0). The
// device records' operations stay null until their drivers exist.
extern AudioDriverOps gAsioDriver;
extern AudioDriverOps gWinAudioDriver;
extern AudioDriverOps gRenderDriver;

constexpr int32_t kAudioDriverCount = 2;
constexpr int32_t kWinAudioDriverSlot = 1;
extern AudioDriverOps* gAudioDrivers[kAudioDriverCount];
// Head of the active drivers, chained through their next field; null when
// no driver answered.
extern AudioDriverOps* gActiveAudioDrivers;

// Start-up registration: each device record with an InitDriver is asked to
// open the saved device (length-prefixed; empty: its default); those that
// answer 0 or "usable, device not open" become active, the last one first.
// The default device type follows the driver that opened, and
// *savedOutputPair is kept when the device has that pair, else falls back
// to the driver's default pair, else 0. True when the audio setup should
// be shown: a saved device not open, or no output pair anywhere (never
// without a saved name: a first start takes the drivers' own choice).
bool RegisterAudioDrivers(const uint8_t* savedDeviceName, int32_t* savedOutputPair);

// Tests: puts a driver record in the Windows-audio slot of gAudioDrivers and
// at the head of the active drivers, so that outputs and tracks of its
// device type reach it; RemoveTestAudioDriver puts the previous state back.
void InstallTestAudioDriver(AudioDriverOps* driver);
void RemoveTestAudioDriver();

// Start-up, before the drivers: the settings kept for the saved device
// (gAudioDeviceName), its sample rate among them, so that the drivers open
// it as it was last used; the defaults when none are kept.
void ReadAudioPreferences();
void ResetSpareOutputEntry(int16_t flag);
