// Lengths of entries and the texts of the time display.
#include "jukebox/jukebox_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Turns a length in seconds, held as a double, into an entry's two byte fields or into display
// text, in both cases by settling one whole number of seconds first and splitting it by division
// and remainder.
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kLongestMinutes = 255;

}  // namespace

void SetJukeboxEntryLength(JukeboxEntry* entry, double seconds) {
  // The negated test also turns away NaN, which no comparison accepts.
  if (!(seconds > 0)) return;
  const double longest = double(kLongestMinutes * kSecondsPerMinute + kSecondsPerMinute - 1);
  // Capping before rounding keeps the minutes within a byte: 20000 becomes 15359, which splits
  // into 255 and 59.
  const int64_t whole = std::max<int64_t>(1, std::llround(std::min(seconds, longest)));
  entry->minutes = uint8_t(whole / kSecondsPerMinute);
  entry->seconds = uint8_t(whole % kSecondsPerMinute);
}

std::string FormatJukeboxTime(double seconds, bool hours, bool halfSecond) {
  if (!(seconds > 0)) seconds = 0;
  int64_t whole = halfSecond ? std::llround(seconds) : int64_t(seconds);
  if (halfSecond && whole == 0 && seconds > 0) whole = 1;
  char text[32];
  if (hours)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / kSecondsPerHour),
                  static_cast<long long>(whole % kSecondsPerHour / kSecondsPerMinute),
                  static_cast<long long>(whole % kSecondsPerMinute));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / kSecondsPerMinute),
                  static_cast<long long>(whole % kSecondsPerMinute));
  return text;
}
