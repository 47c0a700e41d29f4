// The jukebox's time display: what each of its modes shows, and the
// display and trackbar of the Jukebox window that follow the playing item.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <string>

enum JukeboxTimeMode : int32_t {
  kJukeboxTimeElapsed = 0,       // of the current item: minutes and seconds
  kJukeboxTimeTotalElapsed = 1,  // played since the list was loaded
  kJukeboxTimeTotal = 2,         // the visible entries' lengths
  kJukeboxTimeRemaining = 3,     // from the current entry to the end of the list
};
// A click on the display cycles the modes.
constexpr int32_t kJukeboxTimeModeCount = 4;
extern int32_t gJukeboxTimeMode;

// The Jukebox window's time display and the trackbar of the current item.
constexpr int32_t kJukeboxTimeDisplayItem = 13;
constexpr int32_t kJukeboxTrackbarItem = 45;
// The trackbar's range (percent of the item) and its tick spacing.
constexpr int32_t kJukeboxTrackbarPercent = 100;
constexpr int32_t kJukeboxTrackbarTicks = 25;
// Set while the trackbar's thumb is dragged: the display then shows the
// time at the thumb and is not moved by playback.
extern bool gJukeboxTrackbarDragging;

// The seconds a mode shows. The remaining time sums the lengths from the
// current position to the end of the visible list, half a second for each
// entry summed (the pause between items), less what the current item has
// played (at most its length) while it plays or is positioned.
double JukeboxTimeSeconds(int32_t mode);
// The display's text: the item's time as "m:ss", the totals as "h:mm:ss";
// the remaining time with the sleep timer on (and Overall Loop off) begins
// with "SL " once the output has a rate.
std::string GetJukeboxTimeText(int32_t mode);

// What a remote display shows of the jukebox (GetJukeboxDisplayText's kind).
enum JukeboxDisplayKind : int32_t {
  kJukeboxDisplayTitle = 0,     // the title of the entry at the position
  kJukeboxDisplayPosition = 1,  // the position as the window shows it, "3 of 20"
  kJukeboxDisplayTime = 2,      // the time display's text in its current mode
};
// The text of a kind for a position of the play order (negative: the
// current position); false, with no text, for a position outside the
// visible list (no current one included) or another kind.
bool GetJukeboxDisplayText(int32_t kind, int32_t position, std::string* text);

// The window's display shows the current mode's text when it changed (or
// always with `force`), unless the trackbar is dragged; the trackbar then
// stands at the current item's elapsed percent, when the item has a
// length. Nothing without the window. Playback's tick calls it while an
// item plays, so both move on their own.
void UpdateJukeboxTimeDisplay(bool force);
// The display while the trackbar's thumb is dragged: the time at the
// thumb's percent of the current item.
void ShowJukeboxThumbTime(int32_t percent);
