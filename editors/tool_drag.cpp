/*
 * Runs a tool's mouse drag as one blocking loop that holds the mouse capture until release or
 * Escape. Each pass finds the scroll zone, settles the axis if it is still open, checks the area,
 * then scrolls and moves the dragged events through the record's callbacks. The axis lives in
 * gDragAxisMode, which is not set back to undecided here, so a value left from an earlier drag
 * would stand.
 */
#include "editors/tool_drag.h"

#include <cstdlib>

#include "editors/grid_snapping.h"
#include "midi/playback/play_procedures.h"
#include "platform/draw/rect.h"
#include "platform/time.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/win_keys.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

bool AutoScrollPacer::Step(uint32_t now, ScrollZone zone, bool slow) {
  // Leaving the zones changes only the wait; dueAt stands, so a quick return to a zone cannot
  // scroll early.
  if (zone == kZoneNone) {
    wait = kRestartScrollWait;
    return false;
  }
  // The signed difference keeps the order right when the tick counter wraps.
  if (started && int32_t(now - dueAt) < 0) return false;
  started = true;
  if (slow) {
    dueAt = now + kSlowScrollWait;
  } else {
    dueAt = now + wait;
    // Whole-number division: the waits run 20, 17, 14, 12, 10 ticks and so on.
    wait = wait * kScrollWaitShrinkNum / kScrollWaitShrinkDen;
  }
  return true;
}

int16_t DecideDragAxis(int16_t dx, int16_t dy) {
  const int16_t h = int16_t(std::abs(dx)), v = int16_t(std::abs(dy));
  // Ties go to time: (4, 4) is time only, (4, 5) pitch only, (3, 3) still undecided.
  if (h >= kDragDecidePixels && h >= v) return kDragTimeOnly;
  if (v >= kDragDecidePixels) return kDragPitchOnly;
  return kDragUndecided;
}

namespace {

// The zone under the pointer, tested right, left, bottom, top; *slow when
// it lies in the inner part of the top or bottom zone.
ScrollZone ZoneAt(Point p, const ToolDragAreas& areas, bool* slow) {
  *slow = false;
  if (TbPointInRect(p, &areas.right)) return kZoneRight;
  if (TbPointInRect(p, &areas.left)) return kZoneLeft;
  if (TbPointInRect(p, &areas.bottom)) {
    *slow = p.v < areas.bottom.top + kSlowZoneDepth;
    return kZoneBottom;
  }
  if (TbPointInRect(p, &areas.top)) {
    *slow = p.v >= areas.top.bottom - kSlowZoneDepth;
    return kZoneTop;
  }
  return kZoneNone;
}

bool SamePoint(Point a, Point b) { return a.h == b.h && a.v == b.v; }

}  // namespace

bool EscapePressed() {
  constexpr uint16_t kKeyDownBit = 0x8000;
  return (uint16_t(GetAsyncKeyState(VK_ESCAPE)) & kKeyDownBit) != 0;
}

OSErr TrackToolDrag(const ToolDragRecord& drag, Point start, const ToolDragAreas& areas) {
  const HWND window = CurrentPortWindow();
  if (window == 0) return kErrParam;
  SetCapture(window);
  AutoScrollPacer pacer;
  Point last = start;
  bool moved = false, outside = false, escaped = false;
  while (IsMouseButtonStillDown()) {
    if (EscapePressed()) {
      escaped = true;
      break;
    }
    UpdateMousePosition();
    Point p = gMousePoint;
    bool slow = false;
    const ScrollZone zone = ZoneAt(p, areas, &slow);
    if (zone == kZoneNone && SamePoint(p, last)) {
      pacer.Step(TbTicks(), zone, false);
      // The song keeps playing while the pointer rests.
      RunPlayProcedure(false);
      if (!HoldButtonForTicks(kRestingPassTicks)) break;
      continue;
    }
    if (gDragAxisMode == kDragUndecided) {
      gDragAxisMode = DecideDragAxis(int16_t(p.h - start.h), int16_t(p.v - start.v));
      if (gDragAxisMode == kDragUndecided) {
        last = p;
        continue;
      }
    }
    outside = !TbPointInRect(p, &areas.area);
    // The drag is not over yet: the events go back, but follow again if the pointer returns before
    // the release.
    if (outside) {
      drag.restoreStart(drag.context);
      last = p;
      continue;
    }
    const bool scrolled = pacer.Step(TbTicks(), zone, slow);
    if (scrolled) drag.scroll(drag.context, zone);
    // After a scroll the view has moved under a resting pointer, so the events must follow even
    // without mouse movement.
    if (!scrolled && SamePoint(p, last)) continue;
    last = p;
    if (p.h < areas.area.left) p.h = areas.area.left;
    drag.followPointer(drag.context, p);
    moved = moved || !SamePoint(p, start);
  }
  if (GetCapture() == window) ReleaseCapture();
  if (outside || escaped) {
    drag.restoreStart(drag.context);
    return kErrDragCancelled;
  }
  if (gDragAxisMode == kDragUndecided) gDragAxisMode = kDragTimeOnly;
  // A press that never moved the events still applies its start once.
  if (!moved) drag.followPointer(drag.context, start);
  return noErr;
}
