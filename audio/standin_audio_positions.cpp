// STAND-IN(audio): the node records are not built yet, so no node plays
// backwards: the position moves forward by the block.
#include "audio/engine_graph.h"

std::atomic<int64_t> gPositionOffset64{0};

void AdvancePositionOffset(AudioChannelNode*, int32_t frames) { gPositionOffset64.fetch_add(frames); }
