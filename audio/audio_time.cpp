// Block counts and cached tick positions of the engine.
#include "audio/audio_time.h"

#include <cstdlib>

#include "model/tempo_samples.h"

BlockCount BlocksForFrames(int64_t frames, int32_t blockFrames) {
  const int64_t m = frames < 0 ? -frames : frames;
  if (m == 0 || blockFrames <= 0) return {0, 0};
  return {(m + blockFrames - 1) / blockFrames, (m + blockFrames - 1) % blockFrames};
}

int64_t TicksToSamples(int32_t tick, TickSamplePosition* cached, bool loop, int32_t loopTicks, float rate) {
  if (loop) {
    if (loopTicks <= 1) {
      tick = 1;
    } else if (tick - 1 >= loopTicks - 1) {
      tick = (tick - 1) % (loopTicks - 1) + 1;
    }
  }
  RescalePositionForRate(cached, tick, rate);
  return cached->sample;
}
