// The section header's count of armed tracks and its record track.
#include "commands/record_armed_tracks.h"

#include "model/current_state.h"

// Sets hasRecordTrack to the number of armed tracks, not just a yes or no. A null track ends the
// scan early, and the tracks counted so far stand.
void CountRecordArmedTracks() {
  Section* s = gCurrentSection;
  if (s == nullptr) return;
  int32_t armed = 0;
  bool recordTrackArmed = false;
  for (int32_t i = 0; i < s->trackCount; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t == nullptr) break;
    if ((t->stateFlags & kTrackStateArmed) == 0) continue;
    ++armed;
    if (t->number == uint8_t(s->recordTrack)) recordTrackArmed = true;
  }
  s->hasRecordTrack = uint8_t(armed);
  if (!recordTrackArmed) s->recordTrack = -1;
}
