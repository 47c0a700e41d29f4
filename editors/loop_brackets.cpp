// Drawing and hitting the loop brackets.
#include "editors/loop_brackets.h"

#include <algorithm>
#include <string>

#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/graphic_editor_window.h"
#include "editors/lane_kinds.h"
#include "editors/scheme_drawing.h"
#include "midi/clock/transport_state.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/loops.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/time_ruler.h"
#include "model/windows_hooks.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "platform/draw/text.h"

namespace {

// The two drops differ so that the top arms of a start and an end bracket stay two rows apart
// where a short loop makes the boxes overlap.
constexpr int16_t kStartBracketDrop = 1, kEndBracketDrop = 3;
// The pass number right of and below the start bracket's corner; the count
// left of the end bracket.
constexpr int16_t kPassRight = 16, kPassDown = 17, kCountLeft = 6, kCountDown = 10;
constexpr int32_t kAxisLimit = 32767;
// The endless loop's mark: two of this character.
constexpr uint8_t kEndlessMark = 0xB0;

// Null for a pane whose slot is not of the track kind; drawing and hitting then take the pane as
// having no loops.
const Track* SlotTrackOf(int16_t slot) {
  const EditorTrackSlot entry = EditorSlotEntry(slot);
  return entry.slotKind == kSlotTrack ? GetTrackByNumber(entry.trackNumber) : nullptr;
}

// The clamp has to come before the narrowing to int16_t: an x of 70000 would otherwise wrap to
// 4464 and could put a far-off bracket inside the view.
int16_t AxisX(int32_t tick) {
  return int16_t(std::clamp(ClocksToEditorX(tick, gViewStartTick), -kAxisLimit, kAxisLimit));
}

// Short text (a number or the endless mark) with its left end at x, or
// with rightAligned its right end.
void DrawShortText(const std::string& text, int16_t x, int16_t baseline, bool rightAligned) {
  // A Str255 keeps its length in the first byte, so the characters start at pascal + 1 and the
  // text may have at most 255 of them.
  Str255 pascal = {uint8_t(text.size())};
  std::copy(text.begin(), text.end(), pascal + 1);
  TbPenMoveTo(rightAligned ? int16_t(x - TbTextWidth(pascal)) : x, baseline);
  TbTextDraw(pascal);
}

// A bracket: its upright at `edgeX`, its arms reaching inwards over the
// bracket's width.
void DrawBracket(const Rect& box, bool opening) {
  // A rect's right and bottom lie just outside it, hence the - 1: a box from 100 to 108 has its
  // closing upright at 107.
  const int16_t upright = opening ? box.left : int16_t(box.right - 1);
  const int16_t far = opening ? int16_t(box.right - 1) : box.left;
  TbPenMoveTo(far, box.top);
  TbPenLineTo(upright, box.top);
  TbPenLineTo(upright, int16_t(box.bottom - 1));
  TbPenLineTo(far, int16_t(box.bottom - 1));
}

}  // namespace

// The pass being played, counted from 1, or 0 when there is none to show: no track, transport
// stopped, no such loop, or a tick outside the loop's span.
int32_t CurrentLoopPass(const Track* track, int32_t loop, int32_t playTick) {
  if (track == nullptr || gPlaying == 0) return 0;
  const LoopRecordView view = ViewLoopRecord(track->loopRecord);
  if (loop < 0 || loop >= view.count) return 0;
  const LoopEntry& entry = view.entries[loop];
  // A spanEnd of 0 means none is set, and the loop's own end bounds the span; the end tick itself
  // is already outside.
  const int32_t spanEnd = entry.spanEnd != 0 ? entry.spanEnd : entry.end;
  if (playTick < entry.start || playTick >= spanEnd) return 0;
  const int32_t pass = entry.pass + 1;
  // Held at the count, so a loop of 4 with entry.pass at 4 shows 4, not 5; an endless loop (count
  // 0 or less) has no cap.
  return entry.count > 0 ? std::min(pass, entry.count) : pass;
}

Rect LoopStartBracketRect(int16_t slot, int32_t startTick) {
  const Rect lane = EditorLaneRect(slot);
  const int16_t x = AxisX(startTick);
  const int16_t top = int16_t(lane.top + kStartBracketDrop);
  return Rect{top, x, int16_t(top + kLoopBracketHeight), int16_t(x + kLoopBracketWidth)};
}

// Lies left of the end tick, its right edge on the tick's x, so that both brackets reach into the
// loop.
Rect LoopEndBracketRect(int16_t slot, int32_t endTick) {
  const Rect lane = EditorLaneRect(slot);
  const int16_t x = int16_t(AxisX(endTick) - kLoopBracketWidth);
  const int16_t top = int16_t(lane.top + kEndBracketDrop);
  return Rect{top, x, int16_t(top + kLoopBracketHeight), int16_t(x + kLoopBracketWidth)};
}

void DrawTrackLoopBrackets(int16_t slot) {
  const Track* track = SlotTrackOf(slot);
  if (track == nullptr || track->loopRecord == 0) return;
  const LoopRecordView view = ViewLoopRecord(track->loopRecord);
  const int32_t viewEnd = EditorXToClocks(EditorLanesRight(), false);
  SetSchemeForeColor(kEditorTextColor);
  for (int32_t i = 0; i < view.count; ++i) {
    const LoopEntry& entry = view.entries[i];
    // Skips this loop only, so the entries need not be sorted by start. A loop starting left of
    // the view is still drawn, as its end may be in view.
    if (entry.start >= viewEnd) continue;
    const Rect start = LoopStartBracketRect(slot, entry.start);
    DrawBracket(start, true);
    const int32_t pass = CurrentLoopPass(track, i, gSongPosition.tick);
    if (pass > 0) {
      DrawShortText(std::to_string(pass), int16_t(start.left + kPassRight), int16_t(start.top + kPassDown), false);
    }
    const Rect end = LoopEndBracketRect(slot, entry.end);
    DrawBracket(end, false);
    const std::string count =
        entry.count > 0 ? std::to_string(entry.count) : std::string(2, char(kEndlessMark));
    DrawShortText(count, int16_t(end.left - kCountLeft), int16_t(end.top + kCountDown), true);
  }
}

int32_t HitTrackLoopBracket(int16_t slot, Point where) {
  const Track* track = SlotTrackOf(slot);
  if (track == nullptr || (track->playFlags & kTrackLoops) == 0) return -1;
  const LoopRecordView view = ViewLoopRecord(track->loopRecord);
  // Runs against the drawing order, so that where brackets overlap the one drawn last, on top,
  // takes the press.
  for (int32_t i = view.count - 1; i >= 0; --i) {
    const Rect end = LoopEndBracketRect(slot, view.entries[i].end);
    const Rect start = LoopStartBracketRect(slot, view.entries[i].start);
    if (TbPointInRect(where, &end) || TbPointInRect(where, &start)) return i;
  }
  return -1;
}

bool ClickTrackLoopBracket(int16_t slot, Point where) {
  const int32_t loop = HitTrackLoopBracket(slot, where);
  if (loop < 0) return false;
  // The dialog is handed only the loop's index, so the pane's track is selected before it opens.
  SelectTrackNumber(EditorSlotEntry(slot).trackNumber);
  gWindows.RunLoopDialogForLoop(loop);
  gEditors.MarkEditorSlotsDirty();
  return true;
}
