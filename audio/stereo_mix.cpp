// The stereo mixing primitives every node ends its block with.
#include "platform/time.h"
#include "audio/stereo_mix.h"

#include <algorithm>
#include <cstring>

#include "audio/channel_node.h"
#include "model/fader_law.h"
namespace {

// A power of two, so gain 0x8000 becomes exactly 1.0f and the equality test for unity in
// MixStereoFloat holds; 0x4000 becomes 0.5f.
constexpr float kGainToFloat = 1.0f / 32768.0f;

// Held for a whole mix into a bus. A contender spins: the holder only adds
// one block, and sleeping would cost a mixing core more than the wait.
class BusHold {
 public:
  // A null bus takes no flag: the caller must then be the destination's only writer during the
  // mix.
  explicit BusHold(NodeMixGuard* bus) : bus_(bus) {
    if (bus_ == nullptr) return;
    int32_t free = 0;
    while (!bus_->spin.compare_exchange_weak(free, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      // A failed exchange stores the value it found in `free`. Left at 1, the next try would swap
      // 1 for 1 and let two contributors in.
      free = 0;
    }
  }
  ~BusHold() {
    if (bus_ != nullptr) bus_->spin.store(0, std::memory_order_release);
  }
  BusHold(const BusHold&) = delete;
  BusHold& operator=(const BusHold&) = delete;

 private:
  NodeMixGuard* bus_;
};

// Read once, before the flag is taken: setting skip turns away later mixes but does not interrupt
// one already past this test.
bool Skipped(const NodeMixGuard* bus) { return bus != nullptr && bus->skip.load(std::memory_order_relaxed) != 0; }

// Takes 32 bits so that a sum is formed before it is clamped: 30000 + 10000 arrives as 40000 and
// leaves as 32767.
int16_t Saturate16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

}  // namespace

void MixIntoDestination(const void* source, void* destination, int32_t frames, uint8_t* hasData,
                        int32_t leftGain, int32_t rightGain, int32_t destinationBits) {
  if (leftGain == 0 && rightGain == 0) return;
  if (destinationBits > 16) {
    // Mind the argument order: the float mixer takes its destination first, the 16-bit one its
    // source.
    MixStereoFloat(static_cast<float*>(destination), static_cast<const float*>(source), frames, hasData,
                   float(leftGain) * kGainToFloat, float(rightGain) * kGainToFloat, 2, nullptr);
  } else {
    MixStereoInt16(static_cast<const int16_t*>(source), static_cast<int16_t*>(destination), frames, hasData,
                   leftGain, rightGain, 2, nullptr);
  }
}

void MixStereoFloat(float* destination, const float* source, int32_t frames, uint8_t* hasData, float leftGain,
                    float rightGain, int32_t sourceChannels, NodeMixGuard* bus) {
  if (Skipped(bus) || frames <= 0) return;
  const bool unity = leftGain == 1.0f && rightGain == 1.0f;
  const bool stereo = sourceChannels >= 2;
  // Taken before the has-data byte is read: two contributors that both saw 0 would both write, and
  // the second would wipe out the first.
  BusHold hold(bus);
  float* d = destination;
  const float* s = source;
  if (*hasData != 0) {
    if (stereo && unity) {
      for (int32_t i = 0; i < 2 * frames; ++i) d[i] += s[i];
    } else if (stereo) {
      for (int32_t f = 0; f < frames; ++f) {
        d[2 * f] += s[2 * f] * leftGain;
        d[2 * f + 1] += s[2 * f + 1] * rightGain;
      }
    } else {
      for (int32_t f = 0; f < frames; ++f) {
        d[2 * f] += s[f] * leftGain;
        d[2 * f + 1] += s[f] * rightGain;
      }
    }
    return;
  }
  *hasData = 1;
  if (stereo && unity) {
    // A source that already is the destination needs no copy, and memcpy must not be given
    // overlapping blocks.
    if (d != s) std::memcpy(d, s, size_t(frames) * 2 * sizeof(float));
  } else if (stereo) {
    for (int32_t f = 0; f < frames; ++f) {
      d[2 * f] = s[2 * f] * leftGain;
      d[2 * f + 1] = s[2 * f + 1] * rightGain;
    }
  } else {
    // From the end: a mono source may sit at the start of its own destination.
    for (int32_t f = frames - 1; f >= 0; --f) {
      // Frame f writes slots 2f and 2f + 1, none below f, so samples still to be read survive.
      // Frame 0 writes d[0] over s[0], hence the copy in v for the right side.
      const float v = s[f];
      d[2 * f] = v * leftGain;
      d[2 * f + 1] = v * rightGain;
    }
  }
}

void MixStereoInt16(const int16_t* source, int16_t* destination, int32_t frames, uint8_t* hasData,
                    int32_t leftGain, int32_t rightGain, int32_t sourceChannels, NodeMixGuard* bus) {
  if (Skipped(bus) || frames <= 0) return;
  BusHold hold(bus);
  if (leftGain != int32_t(kUnityGain) || rightGain != int32_t(kUnityGain)) {
    // This callee takes no bus and relies on the flag held here until the return.
    MixStereoInt16Gain(source, destination, frames, hasData, leftGain, rightGain, sourceChannels);
    return;
  }
  const bool stereo = sourceChannels >= 2;
  int16_t* d = destination;
  const int16_t* s = source;
  if (*hasData != 0) {
    if (stereo) {
      for (int32_t i = 0; i < 2 * frames; ++i) d[i] = Saturate16(int32_t(d[i]) + s[i]);
    } else {
      for (int32_t f = 0; f < frames; ++f) {
        d[2 * f] = Saturate16(int32_t(d[2 * f]) + s[f]);
        d[2 * f + 1] = Saturate16(int32_t(d[2 * f + 1]) + s[f]);
      }
    }
    return;
  }
  *hasData = 1;
  if (stereo) {
    if (d != s) std::memcpy(d, s, size_t(frames) * 2 * sizeof(int16_t));
  } else {
    for (int32_t f = frames - 1; f >= 0; --f) {
      const int16_t v = s[f];
      d[2 * f] = v;
      d[2 * f + 1] = v;
    }
  }
}

void MixStereoInt16Gain(const int16_t* source, int16_t* destination, int32_t frames, uint8_t* hasData,
                        int32_t leftGain, int32_t rightGain, int32_t sourceChannels) {
  if (frames <= 0) return;
  const bool add = *hasData != 0;
  *hasData = 1;
  int16_t* d = destination;
  const int16_t* s = source;
  // One plain loop per case, so that each one vectorises.
  if (sourceChannels >= 2) {
    if (add) {
      for (int32_t f = 0; f < frames; ++f) {
        // At gain 0x4000 a sample of 1000 gives 16384000 >> 15 = 500; added to 32700 that is
        // 33200, clamped to 32767. The shift rounds down, so -1 at half gain stays -1. The product
        // fits 32 bits for gains up to 65536.
        d[2 * f] = Saturate16(d[2 * f] + ((s[2 * f] * leftGain) >> 15));
        d[2 * f + 1] = Saturate16(d[2 * f + 1] + ((s[2 * f + 1] * rightGain) >> 15));
      }
    } else {
      for (int32_t f = 0; f < frames; ++f) {
        // Clamped even without a sum, because a gain above unity can leave the range: 30000 at
        // 0xC000 gives 45000.
        d[2 * f] = Saturate16((s[2 * f] * leftGain) >> 15);
        d[2 * f + 1] = Saturate16((s[2 * f + 1] * rightGain) >> 15);
      }
    }
  } else if (add) {
    for (int32_t f = 0; f < frames; ++f) {
      d[2 * f] = Saturate16(d[2 * f] + ((s[f] * leftGain) >> 15));
      d[2 * f + 1] = Saturate16(d[2 * f + 1] + ((s[f] * rightGain) >> 15));
    }
  } else {
    // From the end: a mono source may sit at the start of its own destination.
    for (int32_t f = frames - 1; f >= 0; --f) {
      const int32_t v = s[f];
      d[2 * f] = Saturate16((v * leftGain) >> 15);
      d[2 * f + 1] = Saturate16((v * rightGain) >> 15);
    }
  }
}

bool WaitNodeStreamLock(AudioChannelNode* node) {
  // The holder only re-primes one node's stream state: spinning costs less
  // than sleeping would. A holder that never lets go ends the wait.
  const uint32_t stamp = TbTicks();
  int32_t free = 0;
  while (!node->streamSpin.compare_exchange_weak(free, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
    if (TbTicks() - stamp > kStreamLockWaitTicks) return false;
    free = 0;
  }
  // Winning the flag once shows that the earlier holder is done. It is free again from here, so
  // nothing keeps a later holder out.
  node->streamSpin.store(0, std::memory_order_release);
  node->pendingServices.store(0);
  return true;
}
