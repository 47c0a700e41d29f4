// Adding one block into another with a left and a right gain, in the two
// engine formats: interleaved stereo 16-bit integers or 32-bit floats. A
// destination has a has-data byte: 0 means nothing valid this block, so the
// first contributor writes and sets it, later ones add.
#pragma once
#include <atomic>
#include <cstdint>

#include "audio/graph/engine_format.h"

// The part of a bus node that guards its buffer: while `skip` is set the bus
// takes nothing; `spin` (0 free, 1 taken) serialises contributors from
// several mixing cores, and the has-data byte is written only under it.
struct NodeMixGuard {
  std::atomic<uint8_t> skip{0};
  std::atomic<int32_t> spin{0};
};

// Gains are 16-bit fixed point, 0x8000 = unity. By the destination's sample
// size: above 16 bits the float engine with the gains / 32768, else the
// 16-bit one; both with a stereo source and no bus. Both gains 0 adds
// nothing and leaves the destination as it is: earlier contributors of the
// block have written there, and their signal stays.
void MixIntoDestination(const void* source, void* destination, int32_t frames, uint8_t* hasData,
                        int32_t leftGain, int32_t rightGain, int32_t destinationBits);

// Adds the source through the gains into the destination: into an empty one
// it writes (s x gain), into a filled one it adds that. The 16-bit engine's
// gains take (s x gain) >> 15, arithmetic, and its sums and products
// saturate to -32768..32767; float sums never clip. A mono source (1
// channel) feeds both sides, each with its own gain. With a bus, a set skip
// byte takes nothing and the bus's spin flag is held for the whole mix.
template <typename Sample>
void MixStereo(const Sample* source, Sample* destination, int32_t frames, uint8_t* hasData,
               EngineGain<Sample> leftGain, EngineGain<Sample> rightGain, int32_t sourceChannels, NodeMixGuard* bus);
extern template void MixStereo(const int16_t*, int16_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t,
                               NodeMixGuard*);
extern template void MixStereo(const float*, float*, int32_t, uint8_t*, float, float, int32_t, NodeMixGuard*);

struct AudioChannelNode;
// Waits until the node's stream spin flag is free (taking it and handing it
// back at once) and clears its pending-service count: a live re-sync of a
// playing track calls it before it primes the node again. False, with
// nothing cleared, when the holder kept it for kStreamLockWaitTicks.
constexpr uint32_t kStreamLockWaitTicks = 30;
bool WaitNodeStreamLock(AudioChannelNode* node);
