// STAND-IN(audio): per-block MIDI for soft synths and plug-in profiling
// come with their own issues. No rack takes MIDI yet, so no block events
// are built; the profiling switch stays off and a node is never timed.
#include "audio/block_events.h"
#include "audio/node_profile.h"

std::atomic<uint8_t> gProfileOn{0};

VstEvents* BuildBlockEvents(AudioChannelNode*, SynthPort*, int32_t, BlockSegmentHandler) { return nullptr; }
void ProfileNode(AudioChannelNode*, int64_t*, int32_t) {}
