// The jukebox's time display: what each of its modes shows.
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

// The seconds a mode shows. The remaining time sums the lengths from the
// current position to the end of the visible list, half a second for each
// entry summed (the pause between items), less what the current item has
// played (at most its length) while it plays or is positioned.
double JukeboxTimeSeconds(int32_t mode);
// The display's text: the item's time as "m:ss", the totals as "h:mm:ss".
std::string GetJukeboxTimeText(int32_t mode);
