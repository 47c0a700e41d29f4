// STAND-IN(editor_rows): no tool has a cursor of its own yet, so every
// window shows the arrow; the Tracks window's zoom buttons change nothing
// until its rows and time zoom exist; the status line is not laid out, so
// its rectangle leaves gScratchRect as it is; with no rows there is no
// selected track whose events to select again, and no lanes to choose a
// kind for.
#include "editors/editor_rows.h"

bool ChoosePointerShape(HWND, int16_t* cursor) {
  if (cursor != nullptr) *cursor = 0;
  return false;
}

void StepViewByButton(int16_t, int16_t) {}

void ChooseTrackLaneKind(int16_t) {}

void SetStatusRect() {}
void ReselectEventsOfSelectedTracks() {}
