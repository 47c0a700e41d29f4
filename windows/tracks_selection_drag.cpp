// A selection is moved by dragging its outline: the events stay where they
// are while the outline travels, and one range move takes them to the rows
// and the time the outline was dropped on.
#include "windows/tracks_bars_area.h"

#include <algorithm>

#include "commands/event_moves.h"
#include "core/win32_helpers.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/time_ruler.h"
#include "model/windows_hooks.h"
#include "platform/draw/rect.h"
#include "ui/track_rows.h"
#include "ui/toolkit/outline_drag.h"
#include "ui/toolkit/port_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/window_panes.h"
#include "ui/window_records.h"
#include "ui/window_size_limits.h"
#include "windows/tracks_bars_area_parts.h"
#include "windows/tracks_window.h"

namespace {

constexpr int16_t kOutlineGrowth = 20;

}  // namespace

bool AutoScrollTracks(const Rect* bounds, int16_t mode) {
  const Rect area = TracksBarsAreaRect();
  const Point where = gMousePoint;
  const int32_t firstTick = gTracksFirstTick;
  const int32_t firstRow = GetTracksVScrollValue();
  if (mode != kOutlineDragAcross) {
    const bool below = where.v >= area.bottom || (bounds != nullptr && bounds->bottom > area.bottom && where.v >= area.bottom - TracksRowHeight());
    if (where.v <= gTracksLayout.headerBottom) {
      ScrollTracksRows(kTracksScrollLineUp, 0);
    } else if (below) {
      ScrollTracksRows(kTracksScrollLineDown, 0);
    }
  }
  if (mode != kOutlineDragUpDown) {
    if (where.h < area.left) {
      ScrollTracksBars(kTracksScrollLineUp, 0);
    } else if (where.h >= area.right) {
      ScrollTracksBars(kTracksScrollLineDown, 0);
    }
  }
  const bool scrolled = gTracksFirstTick != firstTick || GetTracksVScrollValue() != firstRow;
  if (scrolled) {
    gTracksPositionReadout = SnapTracksTick(std::max<int32_t>(TracksXToTick(where.h), 1));
    RedrawTracksWindowNow();
  }
  return scrolled;
}

void DragSelection(const TbRegion* region, int32_t t) {
  if (region == nullptr || gTrackWindow == nullptr || gTrackWindow->port == nullptr) return;
  TbRegion* outline = TbRegionNew();
  if (outline == nullptr) return;
  TbRegionCopy(region, outline);
  TbRegionInset(outline, -kOutlineGrowth, -kOutlineGrowth);
  Rect dropped;
  TbRegionBounds(region, &dropped);
  // The region holds the shown rows only: its top row is the first selected
  // row when that is in view, a later one when rows above it are scrolled
  // away.
  const int16_t halfRow = int16_t(TracksRowHeight() / 2);
  const int16_t pressedTopRow = TrackRowAtY(int16_t(dropped.top + halfRow));
  const int32_t firstTick = gTracksFirstTick;
  Rect limit;
  GetPortBoundsLocal(gTrackWindow->port, &limit);
  int16_t dh = 0, dv = 0;
  TrackMouseDrag(outline, &limit, gMousePoint, kOutlineDragFree, AutoScrollTracks, &dh, &dv, 1);
  TbRegionDispose(outline);
  if (dh == kOutlineDragCancelled || dv == kOutlineDragCancelled) return;
  // Released where it was pressed: the press was a click, maybe the second
  // of a double click.
  if (dh == 0 && dv == 0 && gTracksFirstTick == firstTick) {
    HandleTracksDoubleClick(t);
    return;
  }
  RecomputeSelectionBounds(&gTrackSelection, false);
  const int16_t first = gTrackSelection.first, last = gTrackSelection.last;
  // The rows move by as many as the outline's top row travelled.
  const int32_t rowShift = TrackRowAtY(int16_t(dropped.top + dv + halfRow)) - pressedTopRow;
  const int16_t newFirst = int16_t(std::clamp<int32_t>(first + rowShift, 0, kTracksRowCount - 1));
  const int64_t shifted = int64_t(gSelectionStartTick) + (int64_t(dh) << gTracksZoomShift) + (gTracksFirstTick - firstTick);
  const int32_t newStart = int32_t(std::clamp<int64_t>(shifted, 1, INT32_MAX - 1));
  if (newFirst == first && newStart == gSelectionStartTick) return;
  const int32_t length = gSelectionEndTick - gSelectionStartTick;
  const int16_t newLast = int16_t(std::min<int32_t>(newFirst + (last - first), kTracksRowCount - 1));
  const PositionRecord start{newStart, 0, 0.0f};
  const PositionRecord end{int32_t(std::min<int64_t>(int64_t(newStart) + length, INT32_MAX)), 0, 0.0f};
  MoveSelectedEvents(newFirst, newLast, &start, &end, false);
  ForgetTracksPress();
}
