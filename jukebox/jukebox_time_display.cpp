// The texts of the jukebox's time display.
#include "jukebox/jukebox_time_display.h"

#include <algorithm>
#include <cmath>

#include "audiofiles/audio_service.h"
#include "jukebox/jukebox_engine.h"
#include "jukebox/jukebox_entry.h"
#include "jukebox/jukebox_list.h"
#include "jukebox/jukebox_playback.h"
#include "jukebox/jukebox_times.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/message.h"
#include "ui/preference_settings.h"
#include "ui/window_records.h"

// Turns the jukebox's frame counts and entry lengths into seconds, then into text for the Jukebox
// window, and moves its trackbar. JukeboxTimeSeconds picks the figure for a mode,
// GetJukeboxTimeText formats it, and UpdateJukeboxTimeDisplay draws it only when it differs from
// the text shown last. That remembered text is shared with ShowJukeboxThumbTime, which writes to
// the same display item during a drag. GetJukeboxDisplayText gives the same time text, or a title
// or position, to callers that draw it themselves.
int32_t gJukeboxTimeMode = kJukeboxTimeElapsed;
bool gJukeboxTrackbarDragging = false;

namespace {

// What the display showed last, so that an unchanged time is not drawn
// again at every tick.
std::string gJukeboxShownTime;

// Each entry of a remaining time counts half a second more, for the pause
// between items.
constexpr int64_t kEntriesPerGapSecond = 2;

// Gives 0 while the output has no rate, which also avoids a division by zero.
double OutputSeconds(int64_t frames) {
  const double rate = GetJukeboxOutputRate();
  return rate > 0 ? double(frames) / rate : 0.0;
}

double RemainingSeconds() {
  const int32_t from = std::max(0, gJukeboxPosition);
  // A running sleep countdown sums only the entries that begin before it
  // runs out: the time until the computer sleeps.
  const int64_t countdown = JukeboxSleepTimerOn() ? gSleepTimerSeconds : 0;
  int64_t total = 0;
  int64_t summed = 0;
  // The countdown is tested before an entry is added, so the entry that crosses it counts whole:
  // with lengths 200, 300 and 100 and a countdown of 400, the sum stops at 500 after two entries.
  for (int32_t p = from; p < gJukeboxVisibleCount && (countdown <= 0 || total < countdown); ++p, ++summed)
    total += JukeboxEntrySeconds(gJukeboxEntries[size_t(JukeboxOrderToEntry(p))]);
  // The division is between integers, so an odd entry adds nothing: three entries add 1 second,
  // four add 2.
  double seconds = double(total + summed / kEntriesPerGapSecond);
  const int32_t current = JukeboxOrderToEntry(gJukeboxPosition);
  if (current >= 0 && gJukeboxPlayState != kJukeboxStopped) {
    const double length = JukeboxEntrySeconds(gJukeboxEntries[size_t(current)]);
    // Capped at the entry's length, so an item that runs past its listed length takes no time from
    // the entries after it.
    seconds -= std::min(OutputSeconds(JukeboxElapsedFrames()), length);
  }
  return std::max(0.0, seconds);
}

}  // namespace

double JukeboxTimeSeconds(int32_t mode) {
  switch (mode) {
    case kJukeboxTimeElapsed: return OutputSeconds(JukeboxElapsedFrames());
    case kJukeboxTimeTotalElapsed:
      // While playing, only the frames since pausedPosition are added to the stored total: 1000
      // played, 500 elapsed and 200 at the pause give 1300.
      return OutputSeconds(gJukebox.playedTotal + (gJukeboxPlayState == kJukeboxPlaying
                                                       ? JukeboxElapsedFrames() - gJukebox.pausedPosition
                                                       : 0));
    case kJukeboxTimeTotal: return double(JukeboxTotalSeconds());
    case kJukeboxTimeRemaining: return RemainingSeconds();
    default: return 0.0;
  }
}

std::string GetJukeboxTimeText(int32_t mode) {
  const bool sleeping = mode == kJukeboxTimeRemaining && JukeboxSleepTimerOn() &&
                        (gJukeboxFlags[0] & kJukeboxOverallLoop) == 0 && GetJukeboxOutputRate() > 0;
  return (sleeping ? "SL " : "") + FormatJukeboxTime(JukeboxTimeSeconds(mode), mode != kJukeboxTimeElapsed, false);
}

void UpdateJukeboxTimeDisplay(bool force) {
  if (gJukeboxWindow == nullptr || gJukeboxWindow->window == 0) return;
  const HWND dialog = gJukeboxWindow->window;
  const std::string text = GetJukeboxTimeText(gJukeboxTimeMode);
  const bool changed = force || text != gJukeboxShownTime;
  if (gJukeboxTrackbarDragging) return;
  if (changed) {
    SetDlgItemText(dialog, kJukeboxTimeDisplayItem, text.c_str());
    gJukeboxShownTime = text;
  }
  const int32_t entry = JukeboxOrderToEntry(gJukeboxPosition);
  const int32_t length = entry >= 0 ? JukeboxEntrySeconds(gJukeboxEntries[size_t(entry)]) : 0;
  // The total's text stays the same during playback, so that mode moves the trackbar without a
  // text change. A length of 0 must stop here, as it divides below.
  if ((!changed && gJukeboxTimeMode != kJukeboxTimeTotal) || length <= 0) return;
  const HWND trackbar = GetDlgItem(dialog, kJukeboxTrackbarItem);
  SendMessage(trackbar, TBM_SETRANGE, 0, MAKELPARAM(0, kJukeboxTrackbarPercent));
  SendMessage(trackbar, TBM_SETTICFREQ, kJukeboxTrackbarTicks, 0);
  // 45 seconds into an item of 180 gives 25.
  const double percent = kJukeboxTrackbarPercent * OutputSeconds(JukeboxElapsedFrames()) / length;
  SendMessage(trackbar, TBM_SETPOS, 1, LPARAM(std::clamp<long long>(std::llround(percent), 0, kJukeboxTrackbarPercent)));
}

void ShowJukeboxThumbTime(int32_t percent) {
  if (gJukeboxWindow == nullptr || gJukeboxWindow->window == 0) return;
  const int32_t entry = JukeboxOrderToEntry(gJukeboxPosition);
  const int32_t length = entry >= 0 ? JukeboxEntrySeconds(gJukeboxEntries[size_t(entry)]) : 0;
  // Remembering the thumb's time makes the next update after the drag see a different text and
  // redraw the playback time.
  gJukeboxShownTime = FormatJukeboxTime(double(length) * std::clamp(percent, 0, kJukeboxTrackbarPercent) /
                                            kJukeboxTrackbarPercent, false, false);
  SetDlgItemText(gJukeboxWindow->window, kJukeboxTimeDisplayItem, gJukeboxShownTime.c_str());
}

bool GetJukeboxDisplayText(int32_t kind, int32_t position, std::string* text) {
  text->clear();
  if (position < 0) position = gJukeboxPosition;
  // A current position that is itself negative also ends here.
  if (position < 0 || position >= gJukeboxVisibleCount) return false;
  switch (kind) {
    case kJukeboxDisplayTitle: {
      const uint8_t* title = gJukeboxEntries[size_t(JukeboxOrderToEntry(position))].title;
      // The title's first byte is its length and the characters follow it, with no terminator
      // relied on.
      text->assign(reinterpret_cast<const char*>(title + 1), title[0]);
      return true;
    }
    case kJukeboxDisplayPosition:
      *text = std::to_string(position + 1) + " of " + std::to_string(gJukeboxVisibleCount);
      return true;
    case kJukeboxDisplayTime: *text = GetJukeboxTimeText(gJukeboxTimeMode); return true;
    default: return false;
  }
}
