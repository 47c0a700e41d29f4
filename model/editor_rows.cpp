// No graphic editor exists in this build: it has no rows to mark, redraw or
// find, no track slots to store, and its current lane stays the note lane.
#include "model/editor_rows.h"

EventRecord gEventRecord = {};
uint8_t gLaneKind = 0;

bool IsNoteLikeLaneKind(uint8_t kind) {
  return kind == 0 || kind == 1 || kind == 9 || kind == 16 || kind == 17;
}

void MarkEditorSlotsDirty() {}
void RedrawTrackViews(bool) {}
uint8_t FindRowOfTrack(int32_t, int32_t*) { return 0; }
void StoreEditorTracksInSection() {}
