// The panes' play cursors over backing bitmaps: the strip under a cursor is
// saved before the cursor is painted and copied back to erase it, so the
// lane under it is never drawn again while the song plays.
#include "editors/slot_cursors.h"

#include <algorithm>

#include "core/win32_helpers.h"
#include "docs/section_records.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/scheme_drawing.h"
#include "model/time_ruler.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/win/manager/window_ports.h"
#include "ui/editor_slot_state.h"
#include "ui/preference_settings.h"

namespace {

// One memory context shared by every pane's bitmap; each bitmap is as wide
// and high as the strip it last saved.
struct CursorBacking {
  HDC memory = 0;
  HBITMAP bitmaps[kEditorTrackSlotCount] = {};
  int16_t widths[kEditorTrackSlotCount] = {};
  int16_t heights[kEditorTrackSlotCount] = {};
  // The strip each bitmap holds the pixels of; empty once given back.
  Rect saved[kEditorTrackSlotCount] = {};
  // What the memory context held before the first bitmap went into it, so
  // that no bitmap stays selected when it is deleted.
  HGDIOBJ original = 0;
};
CursorBacking gBacking;


// The line between two panes stays clear of the cursor.
constexpr int16_t kPaneGap = 1;

bool ValidSlot(int16_t slot) { return slot >= 0 && slot < kEditorTrackSlotCount; }

void DeleteSlotBitmap(int16_t slot) {
  if (gBacking.bitmaps[slot] == 0) return;
  if (gBacking.memory != 0) SelectObject(gBacking.memory, gBacking.original);
  DeleteObject(gBacking.bitmaps[slot]);
  gBacking.bitmaps[slot] = 0;
}

void DeleteMemoryContext() {
  if (gBacking.memory == 0) return;
  SelectObject(gBacking.memory, gBacking.original);
  DeleteDC(gBacking.memory);
  gBacking.memory = 0;
  gBacking.original = 0;
}

// The device context of the current port (the editor's window).
HDC CurrentPortDc() {
  TbPort* const port = TbPortCurrentGet();
  return port != nullptr ? TbPortDcGetOrCreate(port) : HDC(0);
}

COLORREF PlayCursorColour() { return RGB(gPlayBarColour.red, gPlayBarColour.green, gPlayBarColour.blue); }

// The x of the pane's cursor, kept in its slot entry: 0 for none.
int16_t CursorXOf(int16_t slot) {
  uint8_t state = 0;
  const EditorTrackSlot* slots = LockEditorTrackSlots(&state);
  const int16_t x = slots != nullptr ? slots[slot].cursorX : 0;
  RestoreEditorTrackSlots(state);
  return x;
}

void SetCursorXOf(int16_t slot, int16_t x) {
  uint8_t state = 0;
  EditorTrackSlot* slots = LockEditorTrackSlots(&state);
  if (slots != nullptr) slots[slot].cursorX = x;
  RestoreEditorTrackSlots(state);
}

bool IsSlotCollapsed(int16_t slot) {
  uint8_t state = 0;
  const EditorTrackSlot* slots = LockEditorTrackSlots(&state);
  const bool collapsed = slots == nullptr || (slots[slot].flags & kSlotFlagCollapsed) != 0;
  RestoreEditorTrackSlots(state);
  return collapsed;
}

}  // namespace

void GetSlotCursorRect(int16_t x, int16_t slot, Rect* out) {
  *out = Rect{0, 0, 0, 0};
  if (!ValidSlot(slot)) return;
  Rect content{0, 0, 0, 0};
  GetNoteEditorContentRect(&content);
  // The pane's header row, across its top, is left alone.
  const Rect lane = EditorLaneRect(slot);
  out->top = lane.top;
  out->bottom = IsSlotCollapsed(slot) ? out->top
                                      : std::min<int16_t>(int16_t(content.bottom - 1), int16_t(lane.bottom - kPaneGap));
  out->left = x;
  out->right = std::max(x, std::min<int16_t>(int16_t(x + gPlayCursorWidth), lane.right));
}

void SaveCursorBacking(HDC dc, const Rect* rect, int16_t slot) {
  if (!ValidSlot(slot) || dc == 0) return;
  const int16_t width = int16_t(rect->right - rect->left);
  const int16_t height = int16_t(rect->bottom - rect->top);
  if (width <= 0 || height <= 0) return;
  if (gBacking.widths[slot] < width || gBacking.heights[slot] != height) {
    // A strip that no longer fits: the bitmap and the shared context are
    // made again at the new size.
    DeleteSlotBitmap(slot);
    DeleteMemoryContext();
    gBacking.widths[slot] = width;
    gBacking.heights[slot] = height;
  }
  if (gBacking.memory == 0) {
    gBacking.memory = CreateCompatibleDC(dc);
    if (gBacking.memory == 0) return;
    gBacking.original = GetCurrentObject(gBacking.memory, OBJ_BITMAP);
  }
  if (gBacking.bitmaps[slot] == 0) {
    gBacking.bitmaps[slot] = CreateCompatibleBitmap(dc, gBacking.widths[slot], gBacking.heights[slot]);
    if (gBacking.bitmaps[slot] == 0) return;
  }
  SelectObject(gBacking.memory, gBacking.bitmaps[slot]);
  BitBlt(gBacking.memory, 0, 0, width, height, dc, rect->left, rect->top, SRCCOPY);
  gBacking.saved[slot] = *rect;
}

void RestoreCursorBacking(HDC dc, const Rect* rect, int16_t slot) {
  if (!ValidSlot(slot) || dc == 0 || gBacking.memory == 0 || gBacking.bitmaps[slot] == 0) return;
  const int16_t width = std::min<int16_t>(int16_t(rect->right - rect->left), gBacking.widths[slot]);
  const int16_t height = std::min<int16_t>(int16_t(rect->bottom - rect->top), gBacking.heights[slot]);
  if (width <= 0 || height <= 0) return;
  SelectObject(gBacking.memory, gBacking.bitmaps[slot]);
  BitBlt(dc, rect->left, rect->top, width, height, gBacking.memory, 0, 0, SRCCOPY);
}

void DrawSlotCursor(int16_t slot, int16_t x) {
  if (!ValidSlot(slot)) return;
  SetCursorXOf(slot, x);
  Rect strip;
  GetSlotCursorRect(x, slot, &strip);
  if (TbRectIsEmpty(&strip) || x < gEditorTimeOrigin) return;
  const HDC dc = CurrentPortDc();
  if (dc == 0) return;
  SaveCursorBacking(dc, &strip, slot);
  const HBRUSH brush = CreateSolidBrush(PlayCursorColour());
  const RECT area{strip.left, strip.top, strip.right, strip.bottom};
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

void EraseSlotCursor(int16_t slot, int16_t x) {
  if (!ValidSlot(slot)) return;
  Rect strip;
  GetSlotCursorRect(x, slot, &strip);
  // Only the strip the backing was taken from gets it back, once: a cursor
  // x that a redraw or a stored entry left behind restores nothing.
  if (x >= gEditorTimeOrigin && !TbRectIsEmpty(&strip) && TbRectEqual(&strip, &gBacking.saved[slot])) {
    RestoreCursorBacking(CurrentPortDc(), &strip, slot);
    gBacking.saved[slot] = Rect{0, 0, 0, 0};
  }
  SetCursorXOf(slot, 0);
}

void EraseAllSlotCursors() {
  for (int16_t slot = 0; slot < kEditorTrackSlotCount; ++slot)
    if (const int16_t x = CursorXOf(slot); x != 0) EraseSlotCursor(slot, x);
}

void UnionSlotCursorRects() {
  gScratchRect = Rect{0, 0, 0, 0};
  for (int16_t slot = 0; slot < kEditorTrackSlotCount; ++slot) {
    const int16_t x = CursorXOf(slot);
    if (x == 0) continue;
    Rect strip;
    GetSlotCursorRect(x, slot, &strip);
    if (TbRectIsEmpty(&strip)) continue;
    if (TbRectIsEmpty(&gScratchRect)) {
      gScratchRect = strip;
    } else {
      TbRectUnion(&gScratchRect, &strip, &gScratchRect);
    }
  }
}

int16_t SlotCursorX(int16_t slot) { return ValidSlot(slot) ? CursorXOf(slot) : 0; }

void ForgetSlotCursor(int16_t slot) {
  if (!ValidSlot(slot)) return;
  SetCursorXOf(slot, 0);
  gBacking.saved[slot] = Rect{0, 0, 0, 0};
}

void ForgetAllSlotCursors() {
  for (int16_t slot = 0; slot < kEditorTrackSlotCount; ++slot) {
    SetCursorXOf(slot, 0);
    gBacking.saved[slot] = Rect{0, 0, 0, 0};
  }
}

void ReleaseCursorBacking() {
  for (int16_t slot = 0; slot < kEditorTrackSlotCount; ++slot) {
    DeleteSlotBitmap(slot);
    gBacking.widths[slot] = 0;
    gBacking.heights[slot] = 0;
  }
  DeleteMemoryContext();
  ForgetAllSlotCursors();
}
