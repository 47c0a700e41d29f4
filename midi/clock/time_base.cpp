// The running time's start.
#include "midi/clock/time_base.h"

#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base_smpte.h"
#include "model/conductor_event.h"
#include "model/current_state.h"
#include "model/section.h"
#include "model/tempo_map.h"

std::atomic<int32_t> gTimecodeStartSubframes{0};
std::atomic<int64_t> gTimecodeStartMs{0};

void SetRunningTimeFromTick(int32_t tick) {
  // The addition is done in 64 bits and clamped to 0..INT32_MAX before narrowing, so an offset
  // that takes the sum below zero starts the time at zero instead of wrapping.
  const int64_t sum = int64_t(TicksToSubframes(tick)) + gTimecodeOffset;
  const int32_t subframes = int32_t(sum < 0 ? 0 : sum > INT32_MAX ? INT32_MAX : sum);
  gTimecodeStartSubframes.store(subframes);
  SmpteFields time{};
  SubframesToSmpteByFormat(subframes, &time);
  gRunningHours.store(uint8_t(time.hours));
  gRunningMinutes.store(uint8_t(time.minutes));
  gRunningSeconds.store(uint8_t(time.seconds));
  gRunningFrames.store(uint8_t(time.frames));
  gFramesPerSecond.store(uint8_t(FramesPerSecond()));
  // The part of a frame left over goes into the upper 16 bits, leaving the lower 16 for fractions:
  // 40 subframes are stored as 2621440.
  gSubframeAccumulator.store(time.subframes * 65536);
  gTempoWord.store(uint16_t(gConductorState.tempo));
}

void SetSmpteFormat(int32_t format) {
  constexpr int32_t kThirtyFrames = 3;
  // Range is checked before the narrowing stores below, since 256 would otherwise reach the
  // section's byte as 0.
  if (format < 0 || format > kThirtyFrames) format = kThirtyFrames;
  gSmpteFormat = uint16_t(format);
  if (gCurrentSection != nullptr) gCurrentSection->smpteFormat = uint8_t(format);
  gFramesPerSecond.store(uint8_t(FramesPerSecond()));
}
