// The emptiness test of a track.
#include "commands/track_contents.h"

#include "model/current_state.h"
#include "model/event_list.h"

bool IsCurrentTrackEmpty() {
  const Track* t = gCurrentTrack;
  if (t->eventList != 0 && !IsTrackEventListEmpty()) return false;
  if (t->loopRecord || t->drumSet || t->audioData2 || t->eventSummary || t->generatorSettings) {
    return false;
  }
  // Audio data has no region or rack queries yet: it counts as content.
  return t->audioData == 0;
}
