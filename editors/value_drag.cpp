// The value drag with a hidden cursor.
#include "editors/value_drag.h"

#include <algorithm>
#include <cstdlib>

#include "core/win32_helpers.h"
#include "platform/draw/rect.h"
#include "platform/time.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/activation.h"
#include "platform/win/manager/cursor.h"
#include "platform/win/manager/window.h"
#include "ui/numeric_entry.h"
#include "ui/toolkit/cursors.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

int32_t gValueDragEntryId = 0;
int32_t gValueDragFieldId = 0;

namespace {

constexpr uint32_t kFirstRepeatTicks = 25;
constexpr uint32_t kRepeatShortening = 3;
// How far the mouse may wander before a wait for the next step ends early.
constexpr int32_t kRepeatSquare = 4;
constexpr int32_t kRecentreMove = 10;
constexpr uint32_t kRecentreTicks = 2;

struct DragLoop {
  ValueDragChange change;
  float minimum, maximum, value;
  Rect control;
  Point centre;
  HWND window;
  bool inControl = true;  // steps by one while the mouse stays over the control
  bool recentred = false;
};

// Waits until the ticks have passed, the mouse moved more than `square`
// pixels from where it was, or the button came up; false when it came up.
bool WaitForMoveOrTicks(uint32_t ticks, int32_t square) {
  const Point from = gMousePoint;
  const uint32_t due = TbTicks() + ticks;
  while (int32_t(TbTicks() - due) < 0) {
    if (!IsMouseButtonStillDown()) return false;
    UpdateMousePosition();
    if (std::abs(gMousePoint.v - from.v) > square || std::abs(gMousePoint.h - from.h) > square) break;
  }
  return true;
}

void PutCursorAt(HWND window, Point local) {
  POINT at{local.h, local.v};
  if (window != 0) ClientToScreen(window, &at);
  SetCursorPos(at.x, at.y);
}

// Moves the hidden cursor back to the control's centre, so that the next
// move is measured from there: the drag never runs into a screen edge.
void Recentre(DragLoop* loop) {
  PutCursorAt(loop->window, loop->centre);
  loop->inControl = false;
  loop->recentred = true;
  WaitForMoveOrTicks(kRecentreTicks, kRecentreMove);
}

// Up increases: one step per move of 2 to 4 pixels, two beyond.
int32_t RelativeStep(int32_t dy) {
  const int32_t size = std::abs(dy) <= 1 ? 0 : std::abs(dy) <= 4 ? 1 : 2;
  return dy > 0 ? -size : size;
}

void ApplyDragStep(DragLoop* loop, int32_t step) {
  const float next = std::clamp(loop->value + float(step), loop->minimum, loop->maximum);
  if (next == loop->value) return;
  loop->value = next;
  loop->change(next);
}

void DefaultChange(float value) {
  gNumericEntry.realValue = value;
  SetNumericEntryValue(int32_t(value));
}

}  // namespace

int32_t TrackHiddenCursorDrag(ValueDragDraw draw, float minimum, float maximum, float value,
                              ValueDragChange change) {
  if (change == nullptr) change = DefaultChange;
  DragLoop loop{change, minimum, maximum, value, gScratchRect, {}, CurrentPortWindow()};
  InsetScratchRect(1);
  loop.control = gScratchRect;
  loop.centre = Point{int16_t((loop.control.top + loop.control.bottom + 1) / 2),
                      int16_t((loop.control.left + loop.control.right + 1) / 2)};
  if (draw != nullptr) draw();
  change(value);
  UpdateMousePosition();
  const Point start = gMousePoint;
  if (!TbPointInRect(start, &loop.control)) {
    while (IsMouseButtonStillDown()) {
    }
    return 0;
  }
  while (ShowCursor(false) >= 0) {
  }
  if (loop.window != 0) {
    SetCapture(loop.window);
    SetFocus(loop.window);
  }
  int32_t largest = 0;
  uint32_t delay = kFirstRepeatTicks;
  bool held = true;
  while (held && IsMouseButtonStillDown()) {
    UpdateMousePosition();
    const int32_t dy = gMousePoint.v - loop.centre.v;
    if (dy == 0) continue;
    largest = std::max(largest, std::abs(dy));
    if (loop.inControl && TbPointInRect(gMousePoint, &loop.control)) {
      if (std::abs(dy) <= 1) continue;
      ApplyDragStep(&loop, dy > 0 ? -1 : 1);
      held = WaitForMoveOrTicks(delay, kRepeatSquare);
      delay = delay > kRepeatShortening ? delay - kRepeatShortening : 0;
    } else {
      ApplyDragStep(&loop, RelativeStep(dy));
      Recentre(&loop);
    }
  }
  if (loop.recentred) PutCursorAt(loop.window, start);
  if (loop.window != 0) ReleaseCapture();
  ShowArrowCursor();
  return largest;
}

int32_t DragValueWithMouse(ValueDragDraw draw, float minimum, float maximum, float value, int32_t entryId,
                           int32_t displayBit, int32_t fieldId, ValueDragChange change) {
  CommitNumericEntry();
  gNumericEntry.flags &= ~(kNumericEntryDashMinimum | kNumericEntryTempo);
  // Only the display formats: another bit would mark an entry as open (bit
  // 0 as the counters' running one) that nothing ever closes.
  if (displayBit == 17 || displayBit == 30 || displayBit == 31) gNumericEntry.flags |= 1u << displayBit;
  if (displayBit == 17) gNumericEntry.flags |= kNumericEntryTempo;
  gValueDragEntryId = entryId;
  gValueDragFieldId = fieldId;
  return TrackHiddenCursorDrag(draw, minimum, maximum, value, change);
}

// STAND-IN(edit-lanes): a value typed as digits or as a note name while the
// value is dragged comes with the note-value entry; until then the value
// follows the mouse alone.
int32_t DragMidiValue(ValueDragDraw draw, uint8_t value, ValueDragChange setter) {
  constexpr float kLowestMidiValue = 0, kHighestMidiValue = 127;
  return TrackHiddenCursorDrag(draw, kLowestMidiValue, kHighestMidiValue, value, setter);
}
