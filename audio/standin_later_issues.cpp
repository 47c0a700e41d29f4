// STAND-IN(audio): per-block MIDI for soft synths and the mixer's track
// activity meters come with their own issues. No rack takes MIDI yet, so
// no block events are built; the per-track activity values live in the
// mixer's meter records, so there is nothing to reset.
#include "audio/block_events.h"
#include "audio/bus_mixing.h"

VstEvents* BuildBlockEvents(AudioChannelNode*, SynthPort*, int32_t, BlockSegmentHandler) { return nullptr; }
void ResetChainActivity() {}
