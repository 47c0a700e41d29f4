// The graphic editor's rows and lanes as the rest of the program sees them:
// the pointer shape over the program's windows and the Tracks window's zoom
// buttons, the rows the model keeps in step with the current track and
// the refresh of the views.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"
#include "ui/window_records.h"

// Sets the pointer for the window under it from the current tool and the
// zone under the pointer; true when it set one (the caller shows the arrow
// otherwise), with the cursor number in *cursor when cursor is not null.
bool ChoosePointerShape(HWND window, int16_t* cursor);
// For every track selected in the Graphic Editor's rows, the event
// selection is cleared and the front window's filter selects the events
// it accepts again.
void ReselectEventsOfSelectedTracks();
// The Tracks window's four zoom buttons: 0 and 1 make the rows lower and
// higher, 2 and 3 step the time zoom; flag is 0 for a click.
void StepViewByButton(int16_t button, int16_t flag);
// Picks the lane kind of the current row from the selected mixer strip or,
// with keep, the current track's stored lane kind.
void ChooseTrackLaneKind(int16_t keep);

// Whether the front window is the graphic editor.
bool IsGraphicEditorFront();

// The rows of the current track: all, those showing notes (kinds 1, 16,
// 17) and those showing note-like lanes.
void CountRowsOfCurrentTrack(int16_t* rows, int16_t* noteRows, int16_t* noteLikeRows);
// The first row of the track number into *index; 1 when there is one.
uint8_t FindRowOfTrack(int32_t number, int32_t* index);
// The current track's stored lane kind: with a negative mode the kind is
// stored (and the kind it replaces kept as the previous one); otherwise a
// track with no note-like row shows its stored kind again.
void SetTrackLaneKind(uint8_t kind, int16_t mode);
// With select, the row showing the current track becomes the current row;
// the current row then shows the current track, and with select the row
// mask is rebuilt.
void RefreshEditorRowsForTrack(bool select);
// The current row when it is shown selected, else the first row that is
// (withReferences: the first track's row whose track holds subsection
// references); the current row when none is.
int16_t FirstSelectedEditorRow(bool withReferences);
// The row selection rebuilt from the current track: the row showing it
// becomes current, the mask follows the track selection and every row is
// redrawn.
void ResetEditorSlotSelection();
// gTrackRowMask from the track selection: a track's row is shown selected
// while its track is.
void RebuildEditorSlotMask();

// Draws the record's window at once with draw, its port current, and
// validates it; false when the window cannot be drawn now.
bool RedrawWindowWith(const WindowRecord* record, void (*draw)());
// After the song's views changed: every editor is redrawn, and with
// withTracksWindow the Tracks window and the Sections window when it
// follows the current section.
void RedrawTrackViews(bool withTracksWindow);
// The Tracks window's bars are enabled while it is in front and the section
// has bars.
void UpdateTrackScrollRange();
// Makes track number n current and brings the views to it: stored as the
// section's last selected track, the rows refreshed (with follow the row
// showing it becomes current and its lane kind is chosen again; else with
// keep the row mask is rebuilt), the mixer and the track views redrawn and
// the channel displays updated.
void SelectTrackAndRefresh(int16_t keep, int32_t number, int16_t follow);
void SelectTrackNumberAndRefresh(int32_t number, int16_t follow);
