#include "editors/track_list_edits.h"

#include <cstdint>

#include "core/engine_lock.h"
#include "midi/playback/edit_while_playing.h"
#include "model/current_state.h"
#include "model/track_end.h"

namespace {
// Changes under way; the outermost one opened the bracket when there was a
// track to open it for.
int32_t gOpenChanges = 0;
bool gBracketOpen = false;
}  // namespace

void OpenTrackListEdit() {
  if (gOpenChanges++ != 0) return;
  gBracketOpen = gCurrentTrack != nullptr;
  if (gBracketOpen) BeginTrackEdit();
}

void CloseTrackListEdit() {
  if (--gOpenChanges != 0 || !gBracketOpen) return;
  gBracketOpen = false;
  EndTrackEdit();
}

void RecalcTrackEndUnderEngineLock() {
  const EngineEditScope edit;
  RecalcTrackEnd(true);
}
