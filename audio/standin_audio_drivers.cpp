// STAND-IN(audio): no audio driver exists yet: both device records are
// absent, none is active, there are no audio preferences to read and no
// spare output entry to reset.
#include "audio/audio_drivers.h"

AudioDriverOps* const gAudioDrivers[kAudioDriverCount] = {nullptr, nullptr};
AudioDriverOps* gActiveAudioDrivers = nullptr;

void ReadAudioPreferences() {}
void ResetSpareOutputEntry(int16_t) {}
