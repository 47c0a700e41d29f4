// Presses in the Tracks window: the header's buttons and column dividers,
// the cells of the track list (buttons, name, value cells and popups) and
// the row drags; a press in none of them goes to the bars area.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The click entry of the window (gEventRecord holds the press): any typed
// number is committed first.
void HandleTracksClick();
// True when the press was one of the list's.
bool HandleTrackListClick();
// Column divider E0..E9 of the header dragged to a new place; a drag let go
// outside the window changes nothing.
void DragColumnDivider(int16_t edge);
// Eleven column widths from the left edge (E0, then E(n) - E(n-1)): a
// negative width counts as 0 and a column that would end beyond the
// window's right edge is 50 pixels wide instead; the edges go into the
// layout and the section, the meters are laid out again and the window
// redrawn.
constexpr int kTracksColumnWidthCount = 11;
void SetTrackColumnWidths(const int16_t widths[kTracksColumnWidthCount]);
// The widths again with setting columns under 3 pixels closed, the name at
// least its default width and the outputs column at least 60 pixels.
void SetDefaultColumnWidths();
// The current track's number of measures dragged over the control in
// gScratchRect (0 to 9,999): the track then ends at the start of the bar
// dragged to, set by hand (an audio track's as one undo step).
void DragTrackBars();
// The arrow keys on the track list: with extend the selected block grows
// or shrinks by d at its end (kept within 0..31); otherwise the track d
// rows away (wrapping) becomes current and alone selected, and the window
// scrolls to show it.
void SelectTrackByOffset(int16_t d, bool extend);
// The header's popup of the columns shown: a shown column is hidden, a
// hidden one shown 30 pixels wide.
void RunDisplayColumnsPopup(Point where);
// Renames tracks in their name cells, from the current one on; Tab goes on
// to the next track (Shift-Tab the previous), wrapping from 31 to 0.
void RenameTracksInPlace();
// The current track's name edited in place over gScratchRect (the current
// port's): a name typed and accepted is stored space padded as one undoable
// step and the views showing it are redrawn. The key that ended the edit
// (kEditEndTab, kEditEndShiftTab, or kEditEndOther for any other ending).
int16_t RenameTrackInPlace();

// The track index whose value a drag is changing.
extern int16_t gTrackListDragTrack;

// The header's status cell (the status line: the current track's
// subsections, or the subsection shown), between the header buttons and
// the name column's end, and its display-columns cell over the columns its
// popup shows or hides (the setting columns and the levels); both in the
// row of the header buttons, local to the window.
// Drawing, presses and help tags all take them from here.
Rect TracksStatusCellRect();
Rect TracksDisplayColumnsCellRect();
