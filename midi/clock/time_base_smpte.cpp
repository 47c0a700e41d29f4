// Time-code arithmetic. In 29.97 drop-frame a ten-minute block holds 17,982
// frames: its first minute 1,800, each of the nine others 1,798, because
// frames 0 and 1 are skipped at the start of every minute not divisible by
// ten.
#include "midi/clock/time_base_smpte.h"

#include "midi/clock/tick_scheduler.h"
#include "midi/clock/time_base.h"

namespace {
constexpr int32_t kDropTenMinutes = 1438560;  // 17,982 frames
constexpr int32_t kDropFirstMinute = 144000;  // 1,800 frames
constexpr int32_t kDropMinute = 143840;       // 1,798 frames
// Of an hour's 60 minutes, the six divisible by ten skip nothing, which leaves 54: 108 frames of
// 80 subframes.
constexpr int32_t kDropPerHourLess = 8640;    // 2 frames x 54 minutes

int32_t PerSecond() { return FramesPerSecond() * kSubframesPerFrame; }
int32_t PerMinute() { return PerSecond() * 60; }
int32_t PerHour() { return PerMinute() * 60; }

}  // namespace

// Each unit is taken from the remainder of the larger one. Negative input gives all zeros, and
// hours are not wrapped at 24.
void SubframesToSmpte(int32_t subframes, SmpteFields* out) {
  int32_t rest = subframes < 0 ? 0 : subframes;
  out->hours = rest / PerHour();
  rest %= PerHour();
  out->minutes = rest / PerMinute();
  out->seconds = (rest % PerMinute()) / PerSecond();
  out->frames = (rest % PerSecond()) / kSubframesPerFrame;
  out->subframes = rest % kSubframesPerFrame;
}

// Peels off hours, then ten-minute blocks, then the minute within the block, whose first minute is
// longer than the rest. Subframe 144000 leaves n at 0 in minute 1 and reads 00:01:00:02.
void SubframesToSmpteDrop(int32_t subframes, SmpteFields* out) {
  const int32_t perHour = PerHour() - kDropPerHourLess;
  const int32_t perSecond = PerSecond();
  int32_t rest = subframes < 0 ? 0 : subframes;
  out->hours = rest / perHour;
  rest %= perHour;
  int32_t n = rest % kDropTenMinutes;
  int32_t minutes = 0;
  int32_t seconds = 0;
  if (n >= kDropFirstMinute) {
    minutes = 1;
    n -= kDropFirstMinute;
    minutes += n / kDropMinute;
    n %= kDropMinute;
    // The first second of a dropped minute holds only 28 frames.
    if (n >= perSecond - 2 * kSubframesPerFrame) {
      // Taking the short second off first lets the plain division below serve the full seconds:
      // 2240 subframes into a dropped minute is second 1, frame 0, not second 0, frame 28.
      seconds = 1;
      n -= perSecond - 2 * kSubframesPerFrame;
    }
  }
  seconds += n / perSecond;
  n %= perSecond;
  // Only second 0 of a dropped minute has its labels shifted, running from 2 to 29.
  out->frames = n / kSubframesPerFrame + (minutes != 0 && seconds == 0 ? 2 : 0);
  out->subframes = n % kSubframesPerFrame;
  out->seconds = seconds;
  out->minutes = minutes + 10 * (rest / kDropTenMinutes);
}

void SubframesToSmpteByFormat(int32_t subframes, SmpteFields* out) {
  if (gSmpteFormat == 2) {
    SubframesToSmpteDrop(subframes, out);
  } else {
    SubframesToSmpte(subframes, out);
  }
}

int32_t SmpteToSubframes(const SmpteTime* time, int32_t base) {
  const int32_t hours = time->hours & 0x1F;
  if (gSmpteFormat == 2) {
    // Removes the labels skipped so far, 18 per full ten minutes and 2 per further minute: 22 at
    // minute 12. A skipped label such as 00:01:00:00 gives the same count as 00:00:59:28.
    const int32_t frames = time->frames - 2 * (time->minutes % 10) - 18 * (time->minutes / 10);
    return base + frames * kSubframesPerFrame + time->seconds * PerSecond() + time->minutes * PerMinute() +
           hours * (PerHour() - kDropPerHourLess);
  }
  return base + time->minutes * PerMinute() + time->seconds * PerSecond() + time->frames * kSubframesPerFrame +
         hours * PerHour();
}
