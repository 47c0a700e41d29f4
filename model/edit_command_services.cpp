// The clipboard and the emptiness test of a track.
#include "model/edit_command_services.h"

#include "model/current_state.h"
#include "model/event_list.h"

Handle gClipboardSection = 0;
uint8_t gClipboardKind = 0;

bool IsCurrentTrackEmpty() {
  const Track* t = gCurrentTrack;
  if (t->eventList != 0 && !IsTrackEventListEmpty()) return false;
  if (t->loopRecord || t->drumSet || t->audioData2 || t->eventSummary || t->generatorSettings) {
    return false;
  }
  // Audio data has no region or rack queries yet: it counts as content.
  return t->audioData == 0;
}

namespace {
bool AcceptEveryEvent() { return true; }
}  // namespace

// No window is in front in this build, so no filter narrows a walk.
FrontEventTest FrontWindowEventTest() { return AcceptEveryEvent; }
