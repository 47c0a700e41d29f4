// The time per tick that plug-in hosting hands to the plug-ins it runs. No
// plug-in host runs in this build, so nothing keeps it.
#pragma once
#include <cstdint>

// The engine's seconds per tick from an effective tempo (tenths of BPM).
void SetAudioTickDuration(int32_t tempo);
