// The audio drivers as start-up and quit reach them: the two device
// records (ASIO first, then Windows audio), the chain of those whose
// initialisation answered, the audio preferences read before the drivers
// start, and the spare output entry set up once the default device type is
// known.
#pragma once
#include <cstdint>

struct AudioDriverOps;

constexpr int32_t kAudioDriverCount = 2;
extern AudioDriverOps* const gAudioDrivers[kAudioDriverCount];
// Head of the active drivers, chained through their next field; null when
// no driver answered.
extern AudioDriverOps* gActiveAudioDrivers;

void ReadAudioPreferences();
void ResetSpareOutputEntry(int16_t flag);
