// The running time that the play handlers advance tick by tick.
#include "midi/tick_scheduler_time.h"

std::atomic<int32_t> gSubframeAccumulator{0};
std::atomic<uint8_t> gRunningFrames{0};
std::atomic<uint8_t> gRunningSeconds{0};
std::atomic<uint8_t> gRunningMinutes{0};
std::atomic<uint8_t> gRunningHours{0};
std::atomic<uint8_t> gFramesPerSecond{30};
std::atomic<uint64_t> gElapsedTime{0};

void AdvanceRunningTime(int32_t subframesPerTick, bool dropFrame) {
  gElapsedTime.fetch_add(uint64_t(int64_t(subframesPerTick)) << 16, std::memory_order_relaxed);
  int32_t accumulator = gSubframeAccumulator.load(std::memory_order_relaxed) + subframesPerTick;
  // A tick never spans more than a few frames; the loop keeps a long one
  // (a slow tempo at a coarse resolution) exact.
  while (accumulator >= kFrameAccumulatorLimit) {
    accumulator -= kFrameAccumulatorLimit;
    int32_t frames = gRunningFrames.load(std::memory_order_relaxed) + 1;
    const int32_t fps = gFramesPerSecond.load(std::memory_order_relaxed);
    if (frames >= (fps > 0 ? fps : 30)) {
      frames = 0;
      int32_t seconds = gRunningSeconds.load(std::memory_order_relaxed) + 1;
      if (seconds >= 60) {
        seconds = 0;
        int32_t minutes = gRunningMinutes.load(std::memory_order_relaxed) + 1;
        if (minutes >= 60) {
          minutes = 0;
          gRunningHours.fetch_add(1, std::memory_order_relaxed);
        }
        gRunningMinutes.store(uint8_t(minutes), std::memory_order_relaxed);
        // Drop-frame time code skips frames 0 and 1 of every minute that is
        // not a multiple of ten.
        if (dropFrame && minutes % 10 != 0) frames = 2;
      }
      gRunningSeconds.store(uint8_t(seconds), std::memory_order_relaxed);
    }
    gRunningFrames.store(uint8_t(frames), std::memory_order_relaxed);
  }
  gSubframeAccumulator.store(accumulator, std::memory_order_relaxed);
}
