// The texts of the jukebox's time display.
#include "jukebox/jukebox_time_display.h"

#include <algorithm>

#include "audiofiles/audio_service.h"
#include "jukebox/jukebox_engine.h"
#include "jukebox/jukebox_entry.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_playback.h"
#include "jukebox/jukebox_times.h"

namespace {

// Each entry of a remaining time counts half a second more, for the pause
// between items.
constexpr int64_t kEntriesPerGapSecond = 2;

double OutputSeconds(int64_t frames) {
  const double rate = GetJukeboxOutputRate();
  return rate > 0 ? double(frames) / rate : 0.0;
}

double RemainingSeconds() {
  const int32_t from = std::max(0, gJukeboxPosition);
  int64_t total = 0;
  int64_t summed = 0;
  for (int32_t p = from; p < gJukeboxVisibleCount; ++p, ++summed)
    total += JukeboxEntrySeconds(gJukeboxEntries[size_t(JukeboxOrderToEntry(p))]);
  double seconds = double(total + summed / kEntriesPerGapSecond);
  const int32_t current = JukeboxOrderToEntry(gJukeboxPosition);
  if (current >= 0 && gJukeboxPlayState != kJukeboxStopped) {
    const double length = JukeboxEntrySeconds(gJukeboxEntries[size_t(current)]);
    seconds -= std::min(OutputSeconds(JukeboxElapsedFrames()), length);
  }
  return std::max(0.0, seconds);
}

}  // namespace

double JukeboxTimeSeconds(int32_t mode) {
  switch (mode) {
    case kJukeboxTimeElapsed: return OutputSeconds(JukeboxElapsedFrames());
    case kJukeboxTimeTotalElapsed:
      return OutputSeconds(gJukebox.playedTotal + (gJukeboxPlayState == kJukeboxPlaying
                                                       ? JukeboxElapsedFrames() - gJukebox.pausedPosition
                                                       : 0));
    case kJukeboxTimeTotal: return double(JukeboxTotalSeconds());
    case kJukeboxTimeRemaining: return RemainingSeconds();
    default: return 0.0;
  }
}

std::string GetJukeboxTimeText(int32_t mode) {
  return FormatJukeboxTime(JukeboxTimeSeconds(mode), mode != kJukeboxTimeElapsed, false);
}
