// STAND-IN(audio): per-block MIDI for soft synths, plug-in profiling and
// the mixer's track activity meters come with their own issues. No rack
// takes MIDI yet, so no block events are built; the profiling switch stays
// off and a node is never timed; the per-track activity values live in the
// mixer's meter records, so there is nothing to reset.
#include "audio/block_events.h"
#include "audio/bus_mixing.h"
#include "audio/node_profile.h"

std::atomic<uint8_t> gProfileOn{0};

VstEvents* BuildBlockEvents(AudioChannelNode*, SynthPort*, int32_t, BlockSegmentHandler) { return nullptr; }
void ProfileNode(AudioChannelNode*, int64_t*, int32_t) {}
void ResetChainActivity() {}
