// The edit selection as the graphic editor shows it: a rectangle per
// selected pane, from the selection's start to its end in time and, in
// note panes with a pitch range, from its highest to its lowest pitch. The
// rectangle is drawn in the highlight mode, an exact swap of the
// background and highlight colours, so drawing it again takes it away.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The scheme colour filling a selection that is empty in time.
constexpr int16_t kEmptySelectionColor = 76;

// The selection rectangle of the current pane into gScratchRect, within
// the pane's event area; a one-pixel line at the start when the selection
// is empty in time. Returns its right edge.
int16_t GetSlotSelectionRect();

// Highlights gScratchRect as the selection (with the black-key rows of a
// note pane when the style fixes the octave height); nothing when its
// right edge is not positive. Twice gives the pixels back.
void HiliteSelectionRect();
// The current pane's selection highlighted; nothing when its rectangle is
// empty.
void HiliteSlotSelection();

// The bounds of the selected panes' selection rectangles (empty when none
// has one): what a drag of the selection out of the editor shows.
Rect SelectedPanesSelectionBounds();

// The highlight put on, or taken off again, in every selected pane.
void DrawSelectionForSlots();
void EraseSelectionForSlots();
// A selection empty in time shown as a line in the cursor colour in every
// selected pane.
void FillEmptySelection();

// The rubber band of a selection being dragged: the selected panes'
// rectangles of the selection as it stands, highlighted; each update
// highlights the last band's rectangles again and the new ones, so only
// the difference changes on the screen. Begin takes the play cursors away
// and forgets the last band.
void BeginRubberBand();
void UpdateRubberBand();
