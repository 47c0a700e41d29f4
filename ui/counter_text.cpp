/*
 * Turns counter values into length-prefixed text. The public functions choose the format and, for
 * clock time, round first; FormatInto then prints to a local buffer and copies the result out.
 */
#include "ui/counter_text.h"

#include <cstdio>
#include <cstring>

namespace {

// The printf result as a length-prefixed string (at most 255 bytes).
template <typename... Args>
void FormatInto(StringPtr out, const char* format, Args... args) {
  char text[256];
  const int length = std::snprintf(text, sizeof text, format, args...);
  // snprintf returns the length it wanted, which can exceed the buffer, so it is capped at the 255
  // characters that text can hold before its terminator.
  out[0] = uint8_t(length < 0 ? 0 : (length > 255 ? 255 : length));
  std::memcpy(out + 1, text, out[0]);
}

constexpr int32_t kRoundUpHundredths = 15;

}  // namespace

void FormatTwoDigits(StringPtr out, int32_t n) { FormatInto(out, "%02d", int(n)); }

void FormatBarBeatClock(StringPtr out, int32_t bar, int32_t beat, int32_t clock) {
  FormatInto(out, "%d:%02d:%03d", int(bar), int(beat), int(clock));
}

void FormatTimeFields(StringPtr out, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames,
                      int32_t subframes) {
  FormatInto(out, "%02d:%02d:%02d:%02d.%02d", int(hours), int(minutes), int(seconds), int(frames), int(subframes));
}

void FormatHoursMinutesSeconds(StringPtr out, int32_t hours, int32_t minutes, int32_t seconds,
                               int32_t hundredths) {
  // The increments run only when the test before them passes. 59 minutes 59 seconds with 15
  // hundredths carries twice and gives "1:00:00"; with 14 it stays "59:59".
  if (hundredths >= kRoundUpHundredths && ++seconds >= 60) {
    seconds -= 60;
    if (++minutes >= 60) {
      minutes -= 60;
      ++hours;
    }
  }
  if (hours != 0) {
    FormatInto(out, "%d:%02d:%02d", int(hours), int(minutes), int(seconds));
  } else {
    FormatInto(out, "%d:%02d", int(minutes), int(seconds));
  }
}
