// The outline is drawn by exclusive-or with the grey pattern, so drawing it
// a second time takes it away and the content below needs no saving; a
// scroll redraws the content, which is why the outline is taken away
// before the scroll routine runs and drawn again after it.
#include "ui/toolkit/outline_drag.h"

#include <algorithm>
#include <cstdlib>

#include "core/win32_helpers.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/win/manager/activation.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// Follows the mouse with a region's outline while the button is held and adds up the steps it
// took. TrackMouseDrag runs the loop and keeps one OutlineDrag, which holds the region's copy, the
// axis mode and the flag for whether the outline is on the screen. A pass samples the mouse, moves
// the outline, lets the scroll routine run while it is hidden, then shows or hides it. Show and
// Hide draw the same thing, so the flag has to match the screen or the two would swap their
// effects.
constexpr uint32_t kFirstScrollPause = 20, kScrollPauseStep = 4, kShortestScrollPause = 4;  // platform ticks
constexpr int16_t kFirstMotionAcross = 4, kFirstMotionUpDown = 3;

class OutlineDrag {
 public:
  // Works on a copy, so moving the outline leaves the caller's region as it was. The pen is saved
  // even when no region could be made, because the destructor restores it in either case.
  OutlineDrag(const TbRegion* region, const Rect* limit, int16_t mode, int16_t penSize)
      : outline_(TbRegionNew()), limit_(*limit), mode_(mode), penSize_(std::max<int16_t>(penSize, 1)) {
    if (outline_ != nullptr && region != nullptr) TbRegionCopy(region, outline_);
    TbPenStateGet(&savedPen_);
  }
  // Hide comes first: it still needs the region and sets the pen itself, so the saved pen can go
  // back only after it.
  ~OutlineDrag() {
    Hide();
    TbPenStateSet(&savedPen_);
    if (outline_ != nullptr) TbRegionDispose(outline_);
  }
  OutlineDrag(const OutlineDrag&) = delete;
  OutlineDrag& operator=(const OutlineDrag&) = delete;

  bool Ready() const { return outline_ != nullptr; }
  int16_t Mode() const { return mode_; }

  // Settles a first-motion mode once the mouse moved far enough from the
  // start; false while it has not.
  bool SettleMode(Point start, Point now) {
    if (mode_ != kOutlineDragFirstMotion) return true;
    const int32_t across = std::abs(now.h - start.h), upDown = std::abs(now.v - start.v);
    // A tie goes to across: 4 across with 4 down settles on across, 3 with 4 on up and down, and 3
    // with 3 settles nothing yet.
    if (across >= kFirstMotionAcross && across >= upDown) {
      mode_ = kOutlineDragAcross;
    } else if (upDown > kFirstMotionUpDown && upDown > across) {
      mode_ = kOutlineDragUpDown;
    } else {
      return false;
    }
    return true;
  }
  // The motion the mode lets through.
  Point Allowed(Point from, Point to) const {
    Point step{int16_t(to.v - from.v), int16_t(to.h - from.h)};
    if (mode_ == kOutlineDragAcross) step.v = 0;
    if (mode_ == kOutlineDragUpDown) step.h = 0;
    return step;
  }
  // The right and bottom edges are outside. Until a first-motion drag has settled, both axes
  // count, as in the free mode.
  bool Inside(Point p) const {
    const bool across = p.h >= limit_.left && p.h < limit_.right;
    const bool upDown = p.v >= limit_.top && p.v < limit_.bottom;
    if (mode_ == kOutlineDragAcross) return across;
    if (mode_ == kOutlineDragUpDown) return upDown;
    return across && upDown;
  }
  void Move(Point step) {
    // Must come before the offset: exclusive-or removes the outline only where it was drawn. The
    // caller shows it again.
    Hide();
    TbRegionOffset(outline_, step.h, step.v);
  }
  void Bounds(Rect* out) const { TbRegionBounds(outline_, out); }
  void Show() {
    if (shown_) return;
    Toggle();
    shown_ = true;
  }
  void Hide() {
    if (!shown_) return;
    Toggle();
    shown_ = false;
  }

 private:
  // Sets the whole pen each time, since a scroll routine may have changed it between the two
  // drawings that have to cancel out.
  void Toggle() {
    TbPenSize(penSize_, penSize_);
    TbPenModeSet(kTbModePatXor);
    TbPenPatternSet(&kTbPatternGray);
    TbRegionFrame(outline_);
  }

  TbRegion* outline_;
  Rect limit_;
  int16_t mode_;
  int16_t penSize_;
  bool shown_ = false;
  TbPenState savedPen_{};
};

}  // namespace

void TrackMouseDrag(const TbRegion* region, const Rect* limit, Point start, int16_t mode,
                    OutlineScrollRoutine scroll, int16_t* dh, int16_t* dv, int16_t penSize) {
  int16_t totalH = 0, totalV = 0;
  // Stays at the start until the mode settles, so early motion is not lost: from 10, a sample at
  // 12 settles nothing, and one at 15 then gives a step of 5.
  Point last = start;
  bool inside = false;
  {
    // The inner block ends the outline's life, and with it the pen change, before the mouse is
    // sampled for the last time.
    OutlineDrag drag(region, limit, mode, penSize);
    if (!drag.Ready()) {
      *dh = *dv = kOutlineDragCancelled;
      return;
    }
    const HWND window = CurrentPortWindow();
    if (window != 0) SetCapture(window);
    inside = drag.Inside(start);
    if (inside) drag.Show();
    uint32_t pause = kFirstScrollPause;
    while (IsMouseButtonStillDown()) {
      UpdateMousePosition();
      const Point now = gMousePoint;
      const bool moved = now.h != last.h || now.v != last.v;
      if (moved && drag.SettleMode(start, now)) {
        const Point step = drag.Allowed(last, now);
        drag.Move(step);
        totalH = int16_t(totalH + step.h);
        totalV = int16_t(totalV + step.v);
        last = now;
      }
      inside = drag.Inside(now);
      bool scrolled = false;
      if (inside && scroll != nullptr) {
        Rect bounds;
        drag.Bounds(&bounds);
        drag.Hide();
        scrolled = scroll(&bounds, drag.Mode());
      }
      if (inside) {
        drag.Show();
      } else {
        drag.Hide();
      }
      if (scrolled) {
        if (!HoldButtonForTicks(pause)) break;
        // Runs 20, 16, 12, 8, 4 and stays there; the pause is never below 4, so the unsigned
        // subtraction cannot wrap.
        pause = std::max(pause - kScrollPauseStep, kShortestScrollPause);
      } else {
        pause = kFirstScrollPause;
        // An idle pass waits a tick instead of spinning, and a release during that wait ends the
        // drag.
        if (!moved && !HoldButtonForTicks(1)) break;
      }
    }
    // Leaves the capture alone if another window has taken it meanwhile.
    if (window != 0 && GetCapture() == window) ReleaseCapture();
  }
  UpdateMousePosition();
  *dh = inside ? totalH : kOutlineDragCancelled;
  *dv = inside ? totalV : kOutlineDragCancelled;
}
