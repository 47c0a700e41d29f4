// The value drag with a hidden cursor.
#include "editors/value_drag.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/note_names.h"
#include "core/win32_helpers.h"
#include "platform/draw/port.h"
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

namespace {

// What DragMidiValue's entry applies typed text to.
struct MidiValueEntry {
  ValueDragChange setter = nullptr;
  int16_t* spelling = nullptr;
  uint8_t value = 0;  // as the drag leaves it
};
MidiValueEntry gMidiValueEntry;

constexpr int32_t kHighestMidiValue = 127;
// The most digits of a value 0..127.
constexpr int16_t kMidiValueDigits = 3;

// Every key is text here (letters name notes): the field shows it as typed.
void MidiValueKeyTyped(int16_t) { DrawNumericEntry(); }

// The entry over the control, showing the value.
void OpenMidiValueEntry(const Rect& field, uint8_t value) {
  OpenInWindowEntry(TbPortCurrentGet(), field, 0, kHighestMidiValue, std::max(kNoteNameCharacters, kMidiValueDigits),
                    ApplyTypedDigits);
  gNumericEntry.typingMode = kEntryNotTyping;
  gNumericEntry.firstKey = MidiValueKeyTyped;
  SetNumericEntryValue(value);
}

// The typed characters, the pad bytes left out.
std::string TypedText() {
  const NumericEntryState& e = gNumericEntry;
  std::string text;
  for (int i = 1; i <= e.text[0]; ++i)
    if (e.text[i] != kEntryTextPad) text.push_back(char(e.text[i]));
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void SetTypedNoteValue(uint8_t value, int16_t spelling) {
  if (gMidiValueEntry.setter != nullptr) gMidiValueEntry.setter(float(value));
  if (gMidiValueEntry.spelling != nullptr) *gMidiValueEntry.spelling = spelling;
  FormatNoteName(gNumericEntry.text, value, spelling);
  DrawNumericEntry();
}

void ApplyTypedDigits() {
  const NumericEntryState& e = gNumericEntry;
  const uint8_t endKey = uint8_t((e.flags & kNumericEntryEndKeyMask) >> kNumericEntryEndKeyShift);
  if (endKey == kCharEscape || (e.flags & kNumericEntryReplaceText) != 0) return;
  const std::string text = TypedText();
  if (text.empty() || !IsDigit(text.back())) return;
  Str255 typed = {uint8_t(text.size())};
  std::memcpy(typed + 1, text.data(), text.size());
  if (std::all_of(text.begin(), text.end(), IsDigit)) {
    // A number: the value as it is, within the MIDI range.
    const uint8_t value = ParseMidiNoteName(typed, nullptr);
    if (gMidiValueEntry.setter != nullptr) gMidiValueEntry.setter(float(value));
    SetNumericEntryValue(value);
    return;
  }
  int16_t spelling = kSpellByKey;
  const uint8_t value = ParseMidiNoteName(typed, &spelling);
  SetTypedNoteValue(value, spelling);
}

int32_t DragMidiValue(ValueDragDraw draw, uint8_t value, ValueDragChange setter, int16_t* spelling) {
  constexpr float kLowestMidiValue = 0;
  CommitNumericEntry();
  const Rect field = gScratchRect;
  gMidiValueEntry = MidiValueEntry{setter, spelling, value};
  const int32_t moved = TrackHiddenCursorDrag(draw, kLowestMidiValue, float(kHighestMidiValue), value, [](float v) {
    gMidiValueEntry.value = uint8_t(v);
    if (gMidiValueEntry.setter != nullptr) gMidiValueEntry.setter(v);
  });
  OpenMidiValueEntry(field, gMidiValueEntry.value);
  return moved;
}
