// The impulses a test synth owes: each note-on schedules one at its frame
// (plus the latency the synth reports), and each block adds the impulses due
// within it to its output channels. tp_synth.so and the CLAP synth of
// tp_clap.clap share it, so that both put the same heights at the same
// samples.
#pragma once
#include <cstdint>

namespace tp {

class ImpulseQueue {
 public:
  // Frames processed so far: where the next block starts.
  int64_t Position() const { return position_; }
  // An impulse at a frame counted from the first processed frame; at most
  // kMaxPending wait at a time.
  void Schedule(int64_t frame, float height) {
    if (count_ < kMaxPending) pending_[count_++] = {frame, height};
  }
  void Clear() { count_ = 0, position_ = 0; }
  // Adds the impulses due within the next `frames` frames to the channels
  // and moves on by the block.
  void Render(float* const* channels, int32_t channelCount, int64_t frames) {
    const int64_t end = position_ + frames;
    int32_t kept = 0;
    for (int32_t i = 0; i < count_; ++i) {
      const Impulse impulse = pending_[i];
      if (impulse.frame < end) {
        // An impulse already late (a host that skipped frames) plays at 0.
        const int64_t at = impulse.frame < position_ ? 0 : impulse.frame - position_;
        for (int32_t channel = 0; channel < channelCount; ++channel) channels[channel][at] += impulse.height;
      } else {
        pending_[kept++] = impulse;
      }
    }
    count_ = kept;
    position_ = end;
  }

 private:
  static constexpr int32_t kMaxPending = 4096;
  struct Impulse {
    int64_t frame;
    float height;
  };
  Impulse pending_[kMaxPending] = {};
  int32_t count_ = 0;
  int64_t position_ = 0;
};

}  // namespace tp
