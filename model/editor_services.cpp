// Recording is not armed by any editor in this build; a drum set is one
// block owned by its track.
#include "model/editor_services.h"

#include "model/current_state.h"
#include "platform/memory.h"

void ApplyRecordArm() {}

void DisposeTrackDrumSet() {
  if (gCurrentTrack->drumSet) TbHandleDispose(gCurrentTrack->drumSet);
  gCurrentTrack->drumSet = 0;
  gCurrentTrack->stateFlags &= uint8_t(~kTrackStateHasDrumSet);
}
