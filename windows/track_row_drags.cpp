// Track row drags and the renumbering they make.
#include "windows/track_row_drags.h"

#include <algorithm>

#include "core/win32_helpers.h"
#include "docs/section_records.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/markers.h"
#include "model/section_lifecycle.h"
#include "model/selection.h"
#include "model/track_numbers.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "ui/editor_slot_state.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"
#include "platform/draw/port.h"
#include "platform/draw/rect.h"
#include "platform/draw/shapes.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "ui/track_rows.h"
#include "ui/window_panes.h"
#include "ui/window_size_limits.h"
#include "windows/tracks_window.h"

namespace {

// The undo wrapper is given a function without arguments, so the move is handed over here. It must
// stay unchanged until MovedSelection has used it, after the undoable step.
TrackRenumberContext gMove{};

bool IsTrackNumber(int32_t n) { return n >= 0 && n <= kMaxTrackNumber; }

// Nothing is lost in the byte: track numbers map to 0 to 31, and a value outside them, such as
// 255, comes back as it was.
uint8_t ShiftByte(uint8_t n) { return uint8_t(ShiftTrackNumber(&gMove, n)); }

// The lanes of the graphic editor that show a track: each entry's number.
void RenumberSlots(EditorTrackSlot* slots, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (slots[i].slotKind == 0) slots[i].trackNumber = ShiftByte(slots[i].trackNumber);
  }
}

void RenumberEditorSlots() {
  uint8_t state = 0;
  if (EditorTrackSlot* live = LockEditorTrackSlots(&state)) {
    RenumberSlots(live, kEditorTrackSlotCount);
    RestoreEditorTrackSlots(state);
  }
  // The section's copy comes from the file: only whole entries it holds.
  const Handle kept = gCurrentSection->editorTrackRows;
  if (kept == 0) return;
  // The division drops an incomplete entry at the end, and the minimum ignores entries beyond the
  // editor's own count.
  const int32_t count = std::min(TbHandleSize(kept) / kEditorTrackSlotSize, kEditorTrackSlotCount);
  // The handle may already be locked by someone else, so its former state is restored instead of
  // simply unlocking it.
  const uint8_t keptState = TbHandleStateGet(kept);
  RenumberSlots(static_cast<EditorTrackSlot*>(TbHandleLock(kept)), count);
  TbHandleStateSet(kept, keptState);
}

// Plug-ins whose MIDI output feeds a track of this section name it by
// number (section << 8 | track): they follow the rows too.
void RenumberRackMidiOutputs() {
  Section* s = gCurrentSection;
  for (int32_t i = 0; i < s->trackCount; ++i) {
    const Track* t = GetTrackByIndex(i);
    if (t == nullptr || t->audioData == 0) continue;
    for (PluginInstance* p = ChannelRackHead(t->audioData); p != nullptr; p = p->next) {
      int32_t port = 0, kind = 0, extra = 0;
      // The same call reads the assignment with false and writes it back with true; kind and extra
      // are passed back as they were read.
      AccessPluginMidiOutput(p, &port, &kind, &extra, false);
      if (kind != kAssignTrack || (port >> 8) != gCurrentSectionIndex) continue;
      // Only the low byte changes: track 5 of section 2 is 0x0205, and when 5 becomes 3 it is
      // 0x0203.
      port = (port & ~0xFF) | ShiftByte(uint8_t(port & 0xFF));
      AccessPluginMidiOutput(p, &port, &kind, &extra, true);
    }
  }
}

// The result is built in a fresh set; moving bits within the old one could shift a track twice.
// Number 10 is bit 2 of byte 1.
TrackSelection MovedSelection(const TrackSelection& from) {
  TrackSelection moved{};
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n) {
    if (!IsSelectionBitSet(&from, n)) continue;
    const int32_t to = ShiftTrackNumber(&gMove, n);
    moved.bits[to / 8] |= uint8_t(1 << (to % 8));
  }
  RecomputeSelectionBounds(&moved, false);
  return moved;
}

// Runs as the body of the undoable step. Each reference must be shifted exactly once, since a
// second pass would move it again.
void RenumberMovedTracks() {
  SetCurrentUndoKind(kUndoKindDrag);
  Section* s = gCurrentSection;
  for (int32_t i = 0; i < s->trackCount; ++i) {
    Track* t = GetTrackByIndex(i);
    if (t != nullptr) t->number = ShiftByte(t->number);
  }
  // The record track is signed, and a value outside the track numbers is left alone.
  if (IsTrackNumber(s->recordTrack)) s->recordTrack = int8_t(ShiftTrackNumber(&gMove, s->recordTrack));
  s->lastSelectedTrack = ShiftByte(s->lastSelectedTrack);
  FixMarkerTrackNumbers(&gMove);
  RenumberRackMidiOutputs();
  RenumberEditorSlots();
  // The map is emptied before it is rebuilt from the new numbers; otherwise a number that no track
  // has any more could keep its old entry.
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n) gTrackNumberMap[n] = kTrackNumberUnused;
  RebuildTrackNumberMap();
}

}  // namespace

// The result is a permutation, so no two tracks end on one number. Moving 2 tracks from 2 to 5
// turns 2, 3 into 5, 6 and 4, 5, 6 into 2, 3, 4, while 7 stays. Moving 2 from 5 to 2 turns 5, 6
// into 2, 3 and 2, 3, 4 into 4, 5, 6.
int32_t ShiftTrackNumber(const TrackRenumberContext* c, int32_t n) {
  if (!IsTrackNumber(n) || c->count <= 0) return n;
  const int32_t last = c->first + c->count - 1;
  if (n >= c->first && n <= last) return n - c->first + c->destination;
  if (c->destination > c->first && n > last && n < c->destination + c->count) return n - c->count;
  if (c->destination < c->first && n >= c->destination && n < c->first) return n + c->count;
  return n;
}

uint8_t RenumberTrackReference(const TrackRenumberContext* context, uint8_t reference) {
  // Reference 3 means track 2; if that track moves to 5 the result is 6.
  if (reference == 0 || !IsTrackNumber(reference - 1)) return reference;
  return uint8_t(ShiftTrackNumber(context, reference - 1) + 1);
}

int32_t ClampTrackDropNumber(int32_t row, int32_t count) {
  // Three tracks can start at 29 at most, to fill 29, 30 and 31. The count is clamped first so
  // that the upper limit never falls below 0, which std::clamp requires.
  return std::clamp(row, 0, kMaxTrackNumber + 1 - std::clamp(count, 1, kMaxTrackNumber + 1));
}

bool MoveTrackRows(int32_t first, int32_t count, int32_t row) {
  if (gCurrentSection == nullptr || !IsTrackNumber(first) || count <= 0 || first + count > kMaxTrackNumber + 1)
    return false;
  const int32_t destination = ClampTrackDropNumber(row, count);
  if (destination == first) return false;
  gMove = TrackRenumberContext{first, count, destination};
  if (RunUndoableAllTracks(RenumberMovedTracks) != noErr) return false;
  // The step ran with every track selected and gave the selection back:
  // the tracks' own selection moves with them now.
  gTrackSelection = MovedSelection(gTrackSelection);
  StoreSelectionInSection();
  // This must follow the step, when the number map already describes the new order.
  SelectTrackNumber(destination);
  gWindows.InvalidateTracksWindow();
  gEditors.MarkEditorSlotsDirty();
  gDocumentDirty = 1;
  return true;
}

namespace {

// The gray outline of count rows from track number `first` on, drawn by
// inversion: a second drawing takes it away.
void InvertRowsOutline(int32_t first, int32_t count) {
  const int32_t top = TrackRowTop(int16_t(first));
  const int32_t height = int32_t(TracksRowHeight()) * count;
  // The coordinates are clamped because a block of many rows can reach far outside the window.
  const Rect outline{ClampTracksCoordinate(top), 0, ClampTracksCoordinate(top + height + 1),
                     gTracksLayout.edges[kEdgeBarsArea]};
  TbPenModeSet(kTbModePatXor);
  TbPenPatternSet(&kTbPatternGray);
  TbPenSize(2, 2);
  TbRectFrame(&outline);
  TbPenReset();
}

// Rows scroll into view while the mouse is above or below them.
void ScrollRowsTowardMouse() {
  const int32_t rowsTop = TracksRowTopOf(GetTracksVScrollValue());
  if (gMousePoint.v < rowsTop) ScrollTracksRows(kTracksScrollLineUp, 0);
  if (gMousePoint.v > TracksRowTopOf(GetTrackRowsEnd())) ScrollTracksRows(kTracksScrollLineDown, 0);
}

}  // namespace

void DragTrackRows() {
  if (gCurrentSection == nullptr) return;
  int32_t first = gCurrentTrackNumber;
  int32_t count = 1;
  if (HasCurrentTrack() && IsTrackSelected(gCurrentTrack)) {
    first = gTrackSelection.first;
    // The block runs from the first to the last selected track, including unselected ones in
    // between: 2 and 6 selected give 5 rows.
    count = gTrackSelection.last - gTrackSelection.first + 1;
  }
  if (!IsTrackNumber(first) || count <= 0 || first + count > kMaxTrackNumber + 1) return;
  UpdateMousePosition();
  int32_t shown = ClampTrackDropNumber(TrackRowAtY(gMousePoint.v), count);
  InvertRowsOutline(shown, count);
  while (IsMouseButtonStillDown()) {
    UpdateMousePosition();
    const int32_t under = ClampTrackDropNumber(TrackRowAtY(gMousePoint.v), count);
    if (under == shown) continue;
    // The old outline is removed before any scrolling, because the second inversion must hit the
    // same pixels as the first.
    InvertRowsOutline(shown, count);
    ScrollRowsTowardMouse();
    shown = under;
    InvertRowsOutline(shown, count);
  }
  InvertRowsOutline(shown, count);
  const Rect content = TrackWindowContentRect();
  UpdateMousePosition();
  // Releasing the mouse outside the window's content gives up the drag, with the outline already
  // removed.
  if (!TbPointInRect(gMousePoint, &content)) return;
  MoveTrackRows(first, count, TrackRowAtY(gMousePoint.v));
}
