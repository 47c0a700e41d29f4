// STAND-IN(audio): the pre-roll is being built; until then it is complete at
// once.
#include "audio/latency_preroll.h"

std::atomic<int32_t> gPrerollCount{0};
std::atomic<uint8_t> gPreRollHold{0};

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
