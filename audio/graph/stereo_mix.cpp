// The stereo mixing primitives every node ends its block with.
#include "platform/time.h"
#include "audio/graph/stereo_mix.h"

#include <cstring>

#include "audio/graph/channel_node.h"
namespace {

// Held for a whole mix into a bus. A contender spins: the holder only adds
// one block, and sleeping would cost a mixing core more than the wait.
class BusHold {
 public:
  explicit BusHold(NodeMixGuard* bus) : bus_(bus) {
    if (bus_ == nullptr) return;
    int32_t free = 0;
    while (!bus_->spin.compare_exchange_weak(free, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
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

bool Skipped(const NodeMixGuard* bus) { return bus != nullptr && bus->skip.load(std::memory_order_relaxed) != 0; }

}  // namespace

void MixIntoDestination(const void* source, void* destination, int32_t frames, uint8_t* hasData,
                        int32_t leftGain, int32_t rightGain, int32_t destinationBits) {
  if (leftGain == 0 && rightGain == 0) return;
  WithEngineFormat(destinationBits, [&](auto format) {
    using Format = decltype(format);
    using Sample = typename Format::Sample;
    MixStereo(static_cast<const Sample*>(source), static_cast<Sample*>(destination), frames, hasData,
              Format::FromFixed(leftGain, kFloatPerGain), Format::FromFixed(rightGain, kFloatPerGain), 2, nullptr);
  });
}

template <typename Sample>
void MixStereo(const Sample* source, Sample* destination, int32_t frames, uint8_t* hasData,
               EngineGain<Sample> leftGain, EngineGain<Sample> rightGain, int32_t sourceChannels, NodeMixGuard* bus) {
  using Format = EngineFormat<Sample>;
  if (Skipped(bus) || frames <= 0) return;
  BusHold hold(bus);
  const bool unity = leftGain == Format::kUnity && rightGain == Format::kUnity;
  const bool add = *hasData != 0;
  *hasData = 1;
  Sample* d = destination;
  const Sample* s = source;
  // One plain loop per case, so that each one vectorises.
  if (sourceChannels >= 2 && unity) {
    if (add) {
      for (int32_t i = 0; i < 2 * frames; ++i) d[i] = Format::Add(d[i], s[i]);
    } else if (d != s) {
      std::memcpy(d, s, size_t(frames) * 2 * sizeof(Sample));
    }
  } else if (sourceChannels >= 2) {
    if (add) {
      for (int32_t f = 0; f < frames; ++f) {
        d[2 * f] = Format::Add(d[2 * f], Format::Scale(s[2 * f], leftGain));
        d[2 * f + 1] = Format::Add(d[2 * f + 1], Format::Scale(s[2 * f + 1], rightGain));
      }
    } else {
      for (int32_t f = 0; f < frames; ++f) {
        d[2 * f] = Format::Saturate(Format::Scale(s[2 * f], leftGain));
        d[2 * f + 1] = Format::Saturate(Format::Scale(s[2 * f + 1], rightGain));
      }
    }
  } else if (add) {
    for (int32_t f = 0; f < frames; ++f) {
      d[2 * f] = Format::Add(d[2 * f], Format::Scale(s[f], leftGain));
      d[2 * f + 1] = Format::Add(d[2 * f + 1], Format::Scale(s[f], rightGain));
    }
  } else {
    // From the end: a mono source may sit at the start of its own destination.
    for (int32_t f = frames - 1; f >= 0; --f) {
      const Sample v = s[f];
      d[2 * f] = Format::Saturate(Format::Scale(v, leftGain));
      d[2 * f + 1] = Format::Saturate(Format::Scale(v, rightGain));
    }
  }
}
template void MixStereo(const int16_t*, int16_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t, NodeMixGuard*);
template void MixStereo(const float*, float*, int32_t, uint8_t*, float, float, int32_t, NodeMixGuard*);

bool WaitNodeStreamLock(AudioChannelNode* node) {
  // The holder only re-primes one node's stream state: spinning costs less
  // than sleeping would. A holder that never lets go ends the wait.
  const uint32_t stamp = TbTicks();
  int32_t free = 0;
  while (!node->streamSpin.compare_exchange_weak(free, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
    if (TbTicks() - stamp > kStreamLockWaitTicks) return false;
    free = 0;
  }
  node->streamSpin.store(0, std::memory_order_release);
  node->pendingServices.store(0);
  return true;
}
