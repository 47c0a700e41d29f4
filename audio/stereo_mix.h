// Adding one block into another with a left and a right gain, in the two
// engine formats: interleaved stereo 16-bit integers or 32-bit floats. A
// destination has a has-data byte: 0 means nothing valid this block, so the
// first contributor writes and sets it, later ones add.
#pragma once
#include <atomic>
#include <cstdint>

// The part of a bus node that guards its buffer: while `skip` is set the bus
// takes nothing; `spin` (0 free, 1 taken) serialises contributors from
// several mixing cores, and the has-data byte is written only under it.
struct NodeMixGuard {
  std::atomic<uint8_t> skip{0};
  std::atomic<int32_t> spin{0};
};

// Gains are 16-bit fixed point, 0x8000 = unity. By the destination's sample
// size: above 16 bits the float variant with the gains / 32768, else the
// 16-bit one; both with a stereo source and no bus. Both gains 0 adds
// nothing and leaves the destination as it is: earlier contributors of the
// block have written there, and their signal stays.
void MixIntoDestination(const void* source, void* destination, int32_t frames, uint8_t* hasData,
                        int32_t leftGain, int32_t rightGain, int32_t destinationBits);

// A mono source (1 channel) feeds both sides, each with its own gain. With a
// bus, a set skip byte takes nothing and the bus's spin flag is held for the
// whole mix.
void MixStereoFloat(float* destination, const float* source, int32_t frames, uint8_t* hasData, float leftGain,
                    float rightGain, int32_t sourceChannels, NodeMixGuard* bus);
// Both gains 0x8000: a copy into an empty destination, a sum saturated to
// -32768..32767 into a filled one; other gains go to MixStereoInt16Gain.
void MixStereoInt16(const int16_t* source, int16_t* destination, int32_t frames, uint8_t* hasData,
                    int32_t leftGain, int32_t rightGain, int32_t sourceChannels, NodeMixGuard* bus);
// (s x gain) >> 15, arithmetic: written into an empty destination, added
// with saturation into a filled one.
void MixStereoInt16Gain(const int16_t* source, int16_t* destination, int32_t frames, uint8_t* hasData,
                        int32_t leftGain, int32_t rightGain, int32_t sourceChannels);

struct AudioChannelNode;
// Waits until the node's stream spin flag is free (taking it and handing it
// back at once) and clears its pending-service count: a live re-sync of a
// playing track calls it before it primes the node again. False, with
// nothing cleared, when the holder kept it for kStreamLockWaitTicks.
constexpr uint32_t kStreamLockWaitTicks = 30;
bool WaitNodeStreamLock(AudioChannelNode* node);
