// The Tracks window's bars area: selecting a range on tracks by dragging,
// snapping, the position readout, moving a selection by its outline, the
// double click that opens an editor, the marker strip and header buttons,
// and the play cursors that follow the song. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/region.h"
#include "platform/types.h"

struct TrackEvent;

// A press in the bars area (gEventRecord holds it).
void HandleTracksBarsClick();
// The tick snapped as gTracksCursorQuantize says: 1, 2, 3 floor it within
// its bar to a sixteenth, eighth or quarter of the document's time base; 4
// takes the nearest bar start (the next one only past half a bar).
int32_t SnapTracksTick(int32_t t);
// The auto-scroll step of the outline drags: above the rows or below the
// visible ones one row, left or right of the bars area one bar (the mode
// keeps it to one axis); true when the window scrolled.
bool AutoScrollTracks(const Rect* bounds, int16_t mode);
// The track selection and range a press at the point and tick starts,
// by the modifiers; *anchor gets the range's fixed end. False when no time
// drag follows (a press on a track's name).
bool SelectTrackAndRange(Point where, int32_t tick, uint16_t modifiers, int32_t* anchor);
// A second press on the same track with the range start unchanged opens
// an editor on the track at the tick.
void HandleTracksDoubleClick(int32_t t);
// The event a double click at the tick lands on in the current track: the
// first shown event at or after it, or, when that is no note, a note of
// the last 4 beats still sounding there; null for none.
TrackEvent* FindOverviewEvent(int32_t t);
// The selection (its region in the window) dragged by its outline to other
// tracks or another time.
void DragSelection(const TbRegion* region, int32_t t);
// The region of the selection's bands on the visible rows (empty when
// nothing is selected); the caller disposes of it.
TbRegion* NewTracksSelectionRegion();

// After a full redraw of the window (which leaves neither bands nor
// cursors): the bands of the selected rows, the outline around them and
// the play cursors drawn afresh. What shows before a redraw is forgotten
// here, so every full redraw ends with it.
void DrawTracksSelectionAndCursors();
// The bands drawn now taken away, or drawn when none show (they are drawn
// by swapping the bars' colour with the highlight, so drawing twice puts
// the pixels back).
void ToggleTracksSelectionBand();
// The outline around the selected bands (an inverted line at the range's
// start when the range is empty), drawn by exclusive-or with its moving
// pattern, and taken away again.
void DrawTracksSelectionOutline();
void HideTracksSelectionOutline();
// The bands and the outline shown now taken away and those of the
// selection now drawn: what changed while they showed is brought up to date.
void RedrawTracksSelectionBand();

// After the window's first tick moved from oldFirstTick by a whole number
// of pixels: the pixels of the bars area that stay in view are moved with
// it, and only the strip uncovered and the header's strips over the area
// are marked for repainting (the ruler places its labels from the first bar
// shown). False, with nothing changed, when the move cannot be done so.
bool ShiftTracksBarsArea(int32_t oldFirstTick);
// The same after the first row shown moved from oldFirstRow: the rows that
// stay in view are moved, the list's with the bars area's.
bool ShiftTracksRows(int32_t oldFirstRow);

// The play cursors recomputed and redrawn, the play position kept visible.
void TracksFollowPlayback();
// Removes every play cursor and clears gTrackPlayTicks.
void EraseTrackPlayCursors();
// Play starts: the window shows where it starts.
void TracksWindowPlayStarts();

// The tick of each track index's play cursor (0 none); entry 32 is the
// song's, shown on the rows of tracks that do not loop.
constexpr int kTrackPlayTickCount = 33;
constexpr int kSongPlayTickEntry = 32;
extern int32_t gTrackPlayTicks[kTrackPlayTickCount];
// The snapped tick under the mouse shown in the readout (-1 none), and the
// moving end of a selection drag.
extern int32_t gTracksPositionReadout;
extern int32_t gTracksDragEnd;

// The three header buttons and where each lies (an empty rectangle while
// the window has not placed it).
enum TracksHeaderButton : int16_t { kTracksZoomButton, kTracksQuantizeButton, kTracksSelectAllButton };
void GetTracksHeaderButtonRect(int16_t button, Rect* out);
// The bars area: from its left edge (E9) and the first row's top to the
// window's right and bottom less the scroll bars.
Rect TracksBarsAreaRect();
// The header's two bands over the bars area: the marker strip at the top
// (a list row and a 2-pixel margin high) and the bar ruler below it, down
// to the first row.
Rect TracksMarkerStripRect();
Rect TracksRulerBandRect();
