// STAND-IN(audio): the per-block walk and the pre-roll are being built; until
// then a block renders nothing and the pre-roll is complete at once.
#include "audio/block_processing.h"
#include "audio/engine_graph.h"
#include "audio/latency_preroll.h"

std::atomic<uint8_t> gEngineStateFlags{0};
std::atomic<int32_t> gRestartPending{0};
std::atomic<uint32_t> gRestartCores{0};
std::atomic<double> gAudioClockTicks{0.0};
std::atomic<double> gAudioBlockTicks{0.0};
std::atomic<int32_t> gPrerollCount{0};
std::atomic<uint8_t> gPreRollHold{0};

// STAND-IN(audio): nothing renders.
void ProcessAudioBlock(AudioChannelNode*, AudioNodeSink, void*, WorkerNode*, int32_t) {}
// STAND-IN(audio): no node plays, so none needs relocating.
void RequestTrackNodeRestart() {}
// STAND-IN(audio): the audio clock stands still.
void AdvanceAudioClock(AudioChannelNode*, double) {}

// STAND-IN(audio): no latency to pre-roll.
int32_t PrerollAudioNodes(AudioChannelNode*, int32_t) { return 1; }
int32_t PrerollNodeLatency(int32_t result, AudioChannelNode*, int64_t, int32_t) { return result; }
OSErr PrimeAllNodes() { return noErr; }
OSErr PrimeNodeRack(AudioChannelNode*) { return noErr; }
void PrerollAllNodes() {}
void PrerollNodeRack(AudioChannelNode*, int32_t) {}
int32_t PrerollOutputs(int32_t firstPass, int32_t count, int32_t* lastValue) {
  if (lastValue != nullptr) *lastValue = 1;
  return firstPass + count;
}
