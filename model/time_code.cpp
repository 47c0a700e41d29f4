// Frame rates and the millisecond conversions.
// The millisecond forms are exact integer arithmetic on a rate in units of
// 1/10000 subframe per millisecond, so that a tick taken to milliseconds and
// back lands on the same subframe.
#include "model/time_code.h"

#include "model/tempo_map.h"

uint16_t gSmpteFormat = 3;
double gSecondsPerSubframe = 1.0 / 2400.0;
std::atomic<int32_t> gTimecodeOffset{0};

namespace {

// Subframes per millisecond x 10000, by format.
int64_t RateTimes10000() {
  switch (gSmpteFormat) {
    case 0: return 19200;
    case 1: return 20000;
    case 2: return 23976;
    default: return 24000;
  }
}

}  // namespace

double SubframesPerSecond() { return double(RateTimes10000()) / 10.0; }

double SubframesPerMillisecond() { return double(RateTimes10000()) / 10000.0; }

int32_t FramesPerSecond() {
  switch (gSmpteFormat) {
    case 0: return 24;
    case 1: return 25;
    default: return 30;
  }
}

void TickToMilliseconds(int32_t tick, int64_t* milliseconds) {
  __int128 subframes = __int128(TicksToSubframes(tick)) + gTimecodeOffset;
  *milliseconds = int64_t((subframes * 10000 << 32) / RateTimes10000());
}

int32_t SubframesFromMilliseconds(int32_t ms, uint32_t fraction, int32_t minus) {
  __int128 fixed = (__int128(ms) << 32) + fraction;
  __int128 subframes32 = fixed * RateTimes10000() / 10000;
  int64_t subframes = int64_t((subframes32 + (__int128(1) << 31)) >> 32) - minus;
  if (subframes < 0) return 0;
  if (subframes > INT32_MAX) return INT32_MAX;
  return int32_t(subframes);
}

int64_t MillisecondsFromSubframes(int32_t subframes) {
  const __int128 fixed = (__int128(subframes) << 32) * 10000;
  const __int128 rate = RateTimes10000();
  return int64_t((fixed + rate / 2) / rate);
}

int32_t MillisecondsToTick(int64_t milliseconds) {
  int32_t whole = int32_t(milliseconds >> 32);
  uint32_t fraction = uint32_t(milliseconds & 0xFFFFFFFF);
  return SubframesToTicks(SubframesFromMilliseconds(whole, fraction, gTimecodeOffset));
}
