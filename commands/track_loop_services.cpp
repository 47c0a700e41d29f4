// Whether the song plays without an end.
#include "commands/track_loop_services.h"

#include "model/current_state.h"
#include "model/event_list.h"
#include "model/track_end.h"

bool LongestTrackLoops() {
  if (gCurrentSection == nullptr) return false;
  int32_t latest = 0;
  bool loops = false;
  for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t == nullptr) break;
    if ((t->playFlags & kTrackNeverAudible) != 0) continue;
    if (t->eventList == 0 && t->audioData == 0) continue;
    const int32_t end = TrackEndTickOf(t);
    const bool thisLoops = (t->playFlags & kTrackLoops) != 0 && t->loopRecord == 0;
    // A later end discards what earlier tracks said; on a tie one looping track is enough. A
    // looping track ending at 960 and a plain one at 1920 give false, but both ending at 1920 give
    // true.
    if (end > latest) {
      latest = end;
      loops = thisLoops;
    } else if (end == latest) {
      loops = loops || thisLoops;
    }
  }
  return loops;
}
