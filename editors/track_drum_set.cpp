// A drum set is one block owned by its track.
#include "editors/track_drum_set.h"

#include "model/current_state.h"
#include "platform/memory.h"

void DisposeTrackDrumSet() {
  if (gCurrentTrack->drumSet) TbHandleDispose(gCurrentTrack->drumSet);
  gCurrentTrack->drumSet = 0;
  gCurrentTrack->stateFlags &= uint8_t(~kTrackStateHasDrumSet);
}
