// The drum rows selected in a drum pane: a selection dragged with the
// forceps over a drum pane selects rows (gDrumRowRangeFirst..Last), not the
// pitches between their drums, and the notes of those rows; the selection's
// rectangle spans the rows, and in the raised style a Drum Bars pane
// highlights their names. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The row range from the rows at two heights of the slot's drum pane, the
// pitch range from the lowest to the highest of their drums; false (nothing
// changed) when the slot is not a drum pane with rows.
bool SelectDrumRowsBetween(int16_t slot, int32_t y1, int32_t y2);
// Whether gCurrentEvent is a note of gCurrentTrack on a selected row.
bool IsNoteInSelectedRows();
// Whether the edit commands act only on the notes the editor's pitch
// filter lets through: the editor is in front with a note lane, and its
// drum set selects by rows (a drum lane), or the forceps or velocity tool
// is chosen, or the arrow has a pitch range narrower than every pitch.
bool IsNoteFilterActive();
// In the edit range, the current track's notes on selected rows become
// selected and its other notes there not; the range stays.
void SelectNotesOfDrumRows();
// The top of the range's first row and the bottom of its last in the
// slot's drum pane; false when the slot is no drum pane or no rows are
// selected.
bool SelectedDrumRowsSpan(int16_t slot, int16_t* top, int16_t* bottom);
// Highlights (or, drawn again, restores) the names of the selected rows in
// the header column of the current slot's pane.
void HiliteSelectedDrumRows();
