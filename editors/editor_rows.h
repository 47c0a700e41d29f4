// The graphic editor's rows and lanes as the rest of the program sees them:
// the pointer shape over the program's windows and the Tracks window's zoom
// buttons, and the status line's place.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

// Sets the pointer for the window under it from the current tool and the
// zone under the pointer; true when it set one (the caller shows the arrow
// otherwise), with the cursor number in *cursor when cursor is not null.
bool ChoosePointerShape(HWND window, int16_t* cursor);
// For every track selected in the Graphic Editor's rows, the event
// selection is cleared and the front window's filter selects the events
// it accepts again.
void ReselectEventsOfSelectedTracks();
// gScratchRect becomes the status line's rectangle in the main window.
void SetStatusRect();
// The Tracks window's four zoom buttons: 0 and 1 make the rows lower and
// higher, 2 and 3 step the time zoom; flag is 0 for a click.
void StepViewByButton(int16_t button, int16_t flag);
// Picks the lane kind of the current row from the selected mixer strip or,
// with keep, the current track's stored lane kind.
void ChooseTrackLaneKind(int16_t keep);
