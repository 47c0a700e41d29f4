// What a pane header shows that later parts of the program keep: the
// automated effect of an EFX lane and its parameter's name (the automation
// lanes), and a mixer channel's mute and solo flags (the mixer).
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct OutputChannel;

// The name of the effect whose parameter the pane's EFX lane automates;
// empty when there is none. Returns out.
StringPtr GetSlotEffectName(int16_t slot, StringPtr out);
// The name of the parameter the pane's EFX lane automates; empty when there
// is none. Returns out.
StringPtr GetEffectParameterName(int16_t slot, StringPtr out);
// The mixer channel's mute and solo flags.
void GetMixerChannelToggles(const OutputChannel* channel, bool* mute, bool* solo);
