#include "editors/track_list_edits.h"

#include <cstdint>

#include "midi/playback/edit_while_playing.h"

namespace {
// Changes under way, the outermost one holding the bracket.
int32_t gOpenChanges = 0;
}  // namespace

void OpenTrackListEdit() {
  if (gOpenChanges++ == 0) BeginTrackEdit();
}

void CloseTrackListEdit() {
  if (--gOpenChanges == 0) EndTrackEdit();
}
