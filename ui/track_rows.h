// The Tracks window's rows and cells as rectangles, shared by everything
// that draws into or hit-tests a track row: each SetDrawRectToTrack...
// routine puts one cell of the current track's row into gScratchRect, so
// that the caller can fill, frame and write into it. Also the layout record
// the rows are cut by, the row walker, the row lamps, the output label of a
// track and the edit-range tests the rows share with the Transport.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/draw/port.h"
#include "platform/types.h"

struct OutputChannel;

// The 12 column edges E0..E11, signed x positions local to the window. E0
// is the loop cell's left edge, E1 the outputs column's right edge; E1..E8
// bound the seven setting columns (column n spans E(n)..E(n+1)); E8..E9 the
// levels column; E9 is the bars area's left edge (the list's right edge);
// E10 the window's right edge. E11 is kept with the others.
constexpr int kTracksColumnEdgeCount = 12;
enum TracksColumnEdge : int16_t {
  kEdgeLoop = 0,
  kEdgeOutputsEnd = 1,
  kEdgeLevels = 8,
  kEdgeBarsArea = 9,
  kEdgeWindowRight = 10,
};
// The setting columns, by number (their titles are entries 5 + n of the
// column titles).
enum TrackColumn : int16_t {
  kTrackColumnBank = 1,
  kTrackColumnProgram = 2,
  kTrackColumnQuantize = 3,
  kTrackColumnTranspose = 4,
  kTrackColumnVelocity = 5,
  kTrackColumnInput = 6,
  kTrackColumnPlugs = 7,
};
constexpr int16_t kTrackColumnCount = 7;

// Where the parts of a row lie, local to the window. The row header (swatch
// to name start) comes from the style record; the column edges from the
// current section.
struct TracksLayout {
  int16_t swatchLeft, swatchRight;  // equal when the layout has no swatch
  int16_t numberLeft, numberRight;
  // record = [0]..[1], mute = [1]..[2], solo = [2]..min([3], nameLeft)
  int16_t buttonEdges[4];
  int16_t nameLeft;
  // The compact header's bars cell: the outputs column starts
  // compactOutputWidth + E0 - compactOutputBase.
  int16_t compactOutputBase, compactOutputWidth;
  int16_t edges[kTracksColumnEdgeCount];
  int16_t headerTop, headerBottom;  // rows start at headerBottom + 1
};
extern TracksLayout gTracksLayout;

// The Tracks window's port (null before the window exists) and its bounds.
TbPort* TracksWindowPort();
Rect TracksWindowBounds();

// The solo button's right bound lies left of the name start: the loop and
// bars cells then take the row header's fixed places.
bool IsCompactTrackHeader();
// The row header from the style record (a style without one gets the
// default written into it first) and the header band's height.
void LoadTrackRowHeaderLayout();
// The column edges from the current section (bounded and sorted first), and
// back into it; E10 follows the window's right edge.
void LoadTracksColumnEdges();
void StoreTracksColumnEdges();

// Row and column geometry. The row of track number n spans
// TracksRowTopOf(n) .. + the row height; a track above the first visible
// row gives a negative top. The rows shown run from GetTracksVScrollValue()
// to GetTrackRowsEnd() (ui/window_panes.h).
int32_t TracksRowTopOf(int32_t trackNumber);
int16_t NameColumnRight();
int16_t NameCellRight();
int16_t OutputColumnStart();
// Vertical margin of a row's contents: 0 when the row is less than 2 pixels
// taller than a list row, else that excess / 8 + 2.
int16_t RowInset();
int16_t HalfScratchRectHeight();

// Cell rectangles of the current track's row into gScratchRect.
void SetDrawRectToTrackRow();
void SetDrawRectToTrackNameCell();
void SetDrawRectToTrackColumn(int16_t n);  // edges n and n + 1
void SetDrawRectToTrackOutputCell();
// The loop cell (E0..E0+11, or the compact header's place).
void SetDrawRectToTrackNumberColumn();
void SetDrawRectToTrackSoloCell();
void SetDrawRectToTrackMuteCell();
void SetDrawRectToTrackRecordCell();
void SetDrawRectToTrackBarsCell();
// The Tracks window's content less the scroll bars' room at right and bottom.
Rect TrackWindowContentRect();
// The list area (to the list's right edge, all visible rows), its port
// current and clipped to it.
void SetDrawRectToTrackList();
void FocusTrackWindowPort();
// Invalidates gScratchRect in the current port and clips to the port.
void ClipToScratchRect();

// Row lamps: an oval in gScratchRect.
void DrawRowLamp(const TbPattern* pattern);
void DrawRowLampOn();
void DrawRowLampOff();
// Bitmap 332 (333 when on) centred in gScratchRect, in the alternative
// layout or when drawAlways.
void DrawCenteredBitmapInRow(bool drawAlways, bool on);

// The current track's output type and port reduced to the pair used.
void ResolveCurrentTrackOutput();
// The record's port words looked up in the port table into its index bytes.
void ResolvePortSlots(OutputChannel* record);

// t != 0 and selection start <= t < selection end.
bool IsTickInSelection(int32_t t);

// Makes each visible track number current in turn (at most up to track 31)
// and calls back until the walk's stop flag is set; the current track is
// restored afterwards.
void ForEachVisibleTrack(void (*callback)(void* data), void* data);
