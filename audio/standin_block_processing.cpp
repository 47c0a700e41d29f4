// STAND-IN(audio): per-block processing is not built yet: a block renders
// nothing; the engine state flags exist for the workers' drain.
#include "audio/engine_graph.h"

std::atomic<uint8_t> gEngineStateFlags{0};

void ProcessAudioBlock(AudioChannelNode*, AudioNodeSink, void*, WorkerNode*, int32_t) {}
