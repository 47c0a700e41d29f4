// STAND-IN(thru): the thru paths' defaults until live input is echoed. No
// thru route exists yet: a live event is only queued, so no note is ever
// held and a panic has nothing to release.
#include "midi/thru.h"

void ProcessLiveInput(uint8_t /*status*/, MidiInputQueue* destination, const InputEvent* event) {
  QueueInputEvent(destination, event);
}

void ReleaseAllHeldNotes() {}
