// Where the graphic editor's parts lie: the header band at the top, the
// ruler and the marker strip below it, then the panes stacked down to the
// horizontal scroll bar. A pane reaches from its slot's laneTop to the next
// slot's laneTop (the last one to gEditorPanesEnd); its header row lies at
// its top, its lane below that, left of the lane the keyboard strip or the
// value labels up to the time origin, and right of it the pane's own
// vertical scroll bar. Rectangles exclude their right and bottom edges.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "ui/editor_slot_state.h"

// Slot n's live entry (0..15, in use or not), the block made when there is
// none; null for another n or when memory is short. The block may move when
// memory is allocated: the address holds until then.
EditorTrackSlot* EditorSlotAt(int16_t slot);
// A copy of slot n's entry (0..15), zero-filled for another n or when
// memory is short.
EditorTrackSlot EditorSlotEntry(int16_t slot);
// The panes in use, 0..16.
int16_t EditorPaneCount();
// Whether the graphic editor's window is shown.
bool GraphicEditorShown();

// The bottom of the last pane: the top of the horizontal scroll bar.
extern int16_t gEditorPanesEnd;

// The editor window's port rectangle (a default size while it has none).
Rect EditorPortRect();
// The y where the first pane starts: below the header band and the ruler.
int16_t EditorPanesTop();
// The ruler (bar numbers) and the marker strip under it, from the time
// origin to the lanes' right.
Rect EditorRulerRect();
Rect MarkerStripRect();
// The box left of the ruler and the marker strip, over the pane headers'
// column: a click there adds a pane.
Rect AddPaneBoxRect();

// The bottom of a pane: the next pane's top, the last one's gEditorPanesEnd.
int16_t LaneEnd(int16_t slot);
// The whole pane, header row included, over the window's width.
Rect EditorSlotRect(int16_t slot);
// The lane's drawing area: below the header row, from the time origin to
// the left of the pane's scroll bar.
Rect EditorLaneRect(int16_t slot);
// The lanes' right edge: the left of the panes' scroll bars.
int16_t EditorLanesRight();
