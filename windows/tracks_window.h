// The Tracks window, the main window of a song: one row per track of the
// current section (a list of cells on the left, the track's content along
// the bars on the right), a header band with the column titles, three
// buttons and the bar ruler, and a marker strip. Its geometry (the layout
// record of ui/track_rows.h), coordinate mappings, scrolling and drawing.
// DrawTracksWindow and ClickTracksWindow are declared with the other main
// windows (windows/main_windows.h). User-interface thread only.
#pragma once
#include <cstdint>

#include "editors/scheme_drawing.h"
#include "platform/draw/port.h"
#include "platform/types.h"
#include "ui/track_rows.h"

// Track numbers 0..31 have a row each.
constexpr int32_t kTracksRowCount = 32;
// Whether the window is drawn in the flat style (else the classic one),
// and the colour of the window's texts in that style.
bool TracksFlatStyle();
void SetTracksTextColour();

// Ticks per pixel of the bars area are 1 << gTracksZoomShift (3..8).
extern int16_t gTracksZoomShift;
// Click snapping of the bars area: 0 none, 1 sixteenth, 2 eighth, 3
// quarter, 4 bar.
extern int16_t gTracksCursorQuantize;

// Every window coordinate passes through this 16-bit clamp: -32767..32766,
// keeping the sign, so that a span starting far left of the view still
// covers it.
int16_t ClampTracksCoordinate(int32_t value);
// The x of a tick in the bars area.
int16_t TickToTracksX(int32_t tick);
// The tick under an x of the bars area, at least 1.
int32_t TracksXToTick(int16_t x);
// The top of track number n's row (negative above the first visible row).
int16_t TrackRowTop(int16_t trackNumber);
// The track number under a y, 0..31; a y above the rows counts as the row
// before the first visible one.
int16_t TrackRowAtY(int16_t y);
// The last tick the bars area shows, at least 1, and the number of whole
// bars it shows, at least 1.
int32_t TracksLastVisibleTick();
int32_t TracksVisibleBars();

// Drawing. DrawTracksContent redraws everything; DrawTrackRow one row of
// the list (track number n current meanwhile).
void DrawTracksContent();
void DrawTracksBackground();
void DrawTracksHeader();
void DrawTracksBarRuler();
void DrawTracksMarkerStrip();
void DrawTrackRow(int16_t trackNumber);
void DrawTrackNameCell();
// The current track's output cell, and its label at the pen (the names of
// its outputs, or "Port:" and its destination), cut to the cell.
void DrawTrackOutputCell();
void DrawTrackOutputText();
// The row-header tab (alternative layout) or, for a silent track, the off
// lamp, in gScratchRect.
void DrawTrackStateTab();
// The current track's row cells again (after one of its settings changed).
void RedrawCurrentTrackCells();
// The cells of a row besides the setting columns 1..7 (TrackColumn).
enum TrackCell : int16_t {
  kTrackCellName = 8,
  kTrackCellNumber,
  kTrackCellRecord,
  kTrackCellMute,
  kTrackCellSolo,
  kTrackCellLoop,
  kTrackCellBars,
  kTrackCellOutputs,
  kTrackCellLevels,
  kTrackCellSwatch,
};
// Marks one cell of the current track's row for redraw: a setting column
// 1..7 or a TrackCell.
void InvalidateTrackColumnCell(int16_t cell);
// Column title n (1 "Name" .. 12 "Plugs") into title (256 bytes).
void TrackColumnTitle(int16_t n, StringPtr title);

// Cells of the classic style, drawn into gScratchRect with scheme entry n
// (light edge n, fill n + 1, dark edge n + 2).
void DrawCellFrame(int16_t entry, int16_t flags);
void DrawCellFrameIfVisible(int16_t entry);
// DrawPressedCell, the pressed look of the cells and buttons, is the
// drawing layer's (editors/scheme_drawing.h).

// Scrolling: vertical codes 20 line up, 21 line down, 22 page up, 23 page
// down, 129 thumb (to value) move the first visible row; horizontal ones
// move by bars.
enum TracksScroll : int16_t {
  kTracksScrollLineUp = 20,
  kTracksScrollLineDown = 21,
  kTracksScrollPageUp = 22,
  kTracksScrollPageDown = 23,
  kTracksScrollThumb = 129,
};
void ScrollTracksRows(int16_t code, int32_t value);
void ScrollTracksBars(int16_t code, int32_t value);
// Scrolls so that tick t is shown: when outside, its bar comes to the
// middle of the visible bars.
void RevealTracksTime(int32_t t);

// The help tag of the point (local): entry 2k + 1 of the help tags list
// into text and the rectangle it stands for; false outside every area. A
// tag's entry 2k + 2 is its empty partner.
constexpr int16_t kTracksHelpTags = 189;
bool TracksHelpTag(Point where, StringPtr text, Rect* area);
// Activation and deactivation of the window.
void ActivateTracksWindow(bool active);
// Before a window layout is applied: a number being typed in the window is
// taken as it stands and its field closed, and both scroll bars start
// their ranges from 0 again.
void ResetTracksControls();
