// The graphic editor's panes: making one current, laying them out down the
// window with their scroll bars, adding, closing and zooming them, sharing
// the height among them, and the time origin their left columns need.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/win/manager/win_types.h"

// The time axis starts at least this far from the window's left.
constexpr int16_t kBaseTimeOrigin = 28;
// A drum pane's name column when the section stores no width (below 6).
constexpr int16_t kDefaultDrumNameWidth = 96, kSmallestStoredDrumNameWidth = 6;
// A pane collapsed by another's zoom has its top here, below any window.
constexpr int16_t kCollapsedTop = 0x7FFF;
// A pane's scroll bar is shown only when the lane is taller than this.
constexpr int16_t kSmallestLaneWithBar = 5;
// The refusal of a seventeenth pane.
constexpr int16_t kRefusalBeepUnits = 5;

// The pane becomes current: its track's lane kind (the tempo and the master
// have their own) in gLaneKind; a pane beyond the last is the last, and
// with no pane there is one.
void SelectEditorLane(int16_t lane);
// The current pane's track becomes the current track (a pane of an output
// or the tempo has none).
void SelectLaneTrack();
// The pane becomes current with its track.
void SelectEditorTrackSlot(int16_t lane);
// Every pane's top from the window's size and the zoom, and its scroll bar
// placed, shown or hidden; the bottom of the last pane is gEditorPanesEnd.
void LayoutEditorLanes();
// Each pane's vertical bar is live (shown and enabled) while active, the
// editor is in front and the pane shows it (not collapsed, tall enough, a
// lane that scrolls); otherwise hidden and disabled, as the panes of a
// window behind others show no bars to use.
void HighlightRowScrollBars(bool active);
// Each pane's vertical bar ranged over its rows (pitches for note panes).
void UpdateAllLaneScrollBars();
// The pane's vertical scroll bar, made in the editor window.
HWND CreateLaneWindow(int16_t lane);

// The lowest track number no pane shows, from one above the highest shown;
// -1 when every number up to 31 is taken.
int16_t UnusedPaneTrackNumber();
// A pane for the track (-1: UnusedPaneTrackNumber) below y; refused with a
// beep when there are sixteen. Unless keepHeights the panes share the
// height equally. False when refused.
bool AddPane(int16_t y, int16_t track, bool keepHeights);
// Closes the current pane (not the last one).
void ClosePane();
// The pane fills the window, the others collapsed; again: all as before.
void ToggleSlotZoom(int16_t slot);
// The panes share the height below the header equally.
void DistributePaneHeights();
// A press on the pane's header row (in gMousePoint) drags the boundary
// above it, an outline following the mouse up and down: on release the
// pane above ends there and this one starts there, each keeping at least
// its header row; then the lanes are laid out again with their bars. The
// first pane has no boundary to drag. False when nothing changed: a move
// of less than kSmallestPaneDrag pixels only selects the pane.
bool DragSlotHeight(int16_t slot);
constexpr int16_t kSmallestPaneDrag = 2;
// The drum name column's width: the section's, the default while it stores
// none.
int16_t StoredDrumNameWidth();
// The time origin: the widest left column the panes ask for.
void ComputeEditorTimeOrigin();
// The track chosen for the current pane: a tempo pane becomes a notes
// pane; the track shown before remembers the pane's kind, and the new one
// becomes current with its own remembered kind.
void AssignSlotTrack(int16_t track);
// The editor brought to the track: the pane that shows it becomes current,
// else the current pane shows it (the first pane is made when there is
// none), laid out with its scroll bars.
void OpenEditorOnTrack(int16_t track);
