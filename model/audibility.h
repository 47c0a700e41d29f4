// The audible state of a soft-synth port follows the tracks that play into
// it: the port is kept silent only when every such track is silent.
#pragma once
#include <cstdint>

#include "model/output_channel.h"

// The play flags the port's audio node gets for the current track's flags:
// the audible bit cleared when every track routed to the port (device type
// 20, same port, holding no audio) lacks it, set when some have it and some
// not, the flags unchanged when none lacks it.
uint8_t SynthChannelPlayFlags(int32_t portId, uint8_t playFlags);
// Hands those flags for the current track to the port's audio node; nothing
// for port -1.
void UpdateSynthChannelAudible(OutputChannel* entry, int32_t portId);
