#include "editors/note_drags.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "editors/editor_hit_tests.h"
#include "editors/editor_panes.h"
#include "editors/editor_time_axis.h"
#include "editors/graphic_editor_window.h"
#include "editors/grid_snapping.h"
#include "editors/note_insertion.h"
#include "editors/pitch_grid.h"
#include "editors/tool_drag.h"
#include "editors/track_list_edits.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_index.h"
#include "model/iterators.h"
#include "model/midi_bytes.h"
#include "model/section.h"
#include "model/time_ruler.h"
#include "model/track_end.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/win/manager/cursor.h"
#include "platform/win/manager/toolbox_windows.h"
#include "ui/toolkit/scratch_drawing.h"
#include "ui/toolkit/screen_helpers.h"

namespace {

// The drag area reaches this far past the event area; its zones are the
// right and bottom edges' pixels, the top's, and the key column.
constexpr int16_t kDragAreaMargin = 8;
constexpr int16_t kTopZoneDepth = 12;
constexpr int16_t kSideZoneDepth = 8;

// One record of the list as it was when the drag started.
struct Record {
  int32_t offset, length, time;
  bool dragged;
};

// What a move or copy drag works on.
struct NoteDrag {
  std::vector<uint8_t> original;  // the track's whole list before the drag
  std::vector<Record> records;
  bool copy = false;
  int32_t grabbedTime = 0;        // the clicked note's start
  int16_t grabbedPitch = 0;       // the pitch under the press
  int16_t slot = 0;
  int32_t dt = 0, dp = 0;         // the deltas now applied
} gDrag;

// The list back to its bytes before the drag.
void PutListBack(const std::vector<uint8_t>& bytes) {
  const Handle list = gCurrentTrack->eventList;
  const bool written = EditCurrentTrackList([&] {
    if (TbHandleSize(list) != int32_t(bytes.size())) TbHandleResize(list, int32_t(bytes.size()));
    if (TbMemoryLastError() != noErr || TbHandleSize(list) != int32_t(bytes.size())) return false;
    std::memcpy(TbHandleDeref(list), bytes.data(), bytes.size());
    gCurrentTrack->eventBytes = int32_t(bytes.size());
    return true;
  });
  if (!written) return;
  ForgetEventListIndex(list);
  gEditors.MarkEditorSlotsDirty();
}

// The list made from the original with the dragged notes moved by the
// deltas (and, in a copy, their originals kept), sorted by time with
// records of equal time in their order.
void ApplyDeltas(int32_t dt, int32_t dp) {
  // Each record of the new list: where its bytes come from and, for a
  // dragged note's moved copy, its new time.
  struct Placed {
    int32_t time;
    int32_t record;  // index into gDrag.records
    bool moved;
  };
  std::vector<Placed> placed;
  placed.reserve(gDrag.records.size() * (gDrag.copy ? 2 : 1));
  int32_t bytes = 0;
  for (int32_t k = 0; k < int32_t(gDrag.records.size()); ++k) {
    const Record& r = gDrag.records[size_t(k)];
    if (!r.dragged || gDrag.copy) {
      placed.push_back({r.time, k, false});
      bytes += r.length;
    }
    if (r.dragged) {
      placed.push_back({std::max(1, r.time + dt), k, true});
      bytes += r.length;
    }
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.time < b.time; });
  std::vector<uint8_t> list(size_t(bytes + kEventEndRecordSize), 0);
  uint8_t* out = list.data();
  for (const Placed& p : placed) {
    const Record& r = gDrag.records[size_t(p.record)];
    std::memcpy(out, gDrag.original.data() + r.offset, size_t(r.length));
    if (p.moved) {
      auto* note = reinterpret_cast<NoteEvent*>(out);
      note->time = p.time;
      note->pitch = uint8_t(std::clamp<int32_t>(note->pitch + dp, 0, kHighestMidiPitch));
      note->flags = uint8_t(note->flags & ~kEventWorkMarks);
    }
    out += r.length;
  }
  PutListBack(list);
  gDrag.dt = dt;
  gDrag.dp = dp;
}

void ApplyFinalDeltas() {
  SetCurrentUndoKind(kUndoKindDrag);
  ApplyDeltas(gDrag.dt, gDrag.dp);
}

void FollowPointer(void*, Point p) {
  int32_t dt = 0, dp = 0;
  if (gDragAxisMode != kDragPitchOnly) {
    const int32_t start = SnapToCurrentGrid(EditorXToClocks(p.h, true), gSnapToGridOn, 0.0f, true) - gSnapOrigin;
    dt = start - gDrag.grabbedTime;
  }
  if (gDragAxisMode != kDragTimeOnly && gDragAxisMode != kDragUndecided)
    dp = PitchAtPaneY(gDrag.slot, p.v) - gDrag.grabbedPitch;
  if (dt == gDrag.dt && dp == gDrag.dp) return;
  ApplyDeltas(dt, dp);
  RedrawEditor();
}

void RestoreStart(void*) {
  if (gDrag.dt == 0 && gDrag.dp == 0 && !gDrag.copy) return;
  PutListBack(gDrag.original);
  gDrag.dt = gDrag.dp = 0;
  RedrawEditor();
}

void ScrollView(void*, ScrollZone zone) {
  if (zone != kZoneLeft && zone != kZoneRight) return;
  const int32_t step = EditorLineScrollStep();
  if (ScrollEditorBy(zone == kZoneRight ? step : -step)) RedrawEditor();
}

// The list's records as they are now; the clicked record (at
// clickedOffset) and, when it is selected, every selected note are dragged.
bool TakeRecords(int32_t clickedOffset) {
  gDrag.records.clear();
  const uint8_t* start = gDrag.original.data();
  const uint8_t* end = start + gDrag.original.size();
  const auto* clicked = reinterpret_cast<const TrackEvent*>(start + clickedOffset);
  const bool withSelection = (clicked->flags & kEventSelected) != 0;
  for (int32_t offset = 0;;) {
    auto* e = reinterpret_cast<const TrackEvent*>(start + offset);
    if (!EventHeadInBlock(e, end) || e->time == 0) break;
    const int32_t length = CheckedEventLength(const_cast<TrackEvent*>(e), end);
    if (length == 0) return false;
    const bool note = (e->status & kStatusKindMask) == kEventKindNote;
    const bool dragged = offset == clickedOffset || (withSelection && note && (e->flags & kEventSelected) != 0);
    gDrag.records.push_back({offset, length, e->time, dragged});
    offset += length;
  }
  return true;
}

void ShowCursorAgain(int32_t shownCount) {
  while (ShowCursor(true) < shownCount) {
  }
}

}  // namespace

OSErr DragNotes(bool copy) {
  if (gCurrentTrack == nullptr || gCurrentEvent == nullptr) return kErrParam;
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return kErrParam;
  const int32_t clickedOffset = int32_t(reinterpret_cast<uint8_t*>(gCurrentEvent) - block.start);
  gDrag = NoteDrag{};
  gDrag.original.assign(block.start, block.end);
  gDrag.copy = copy;
  gDrag.slot = gCurrentEditorTrackSlot;
  gDrag.grabbedTime = gCurrentEvent->time;
  const Point start = gMousePoint;  // the press
  gDrag.grabbedPitch = PitchAtPaneY(gDrag.slot, start.v);
  if (!TakeRecords(clickedOffset)) return kErrRecordBadSize;
  // The grab's distance from the note's start keeps the start on the grid.
  gSnapOrigin = EditorXToClocks(start.h, true) - gDrag.grabbedTime;
  gDragAxisMode = kDragFree;
  const Rect lane = EditorLaneRect(gDrag.slot);
  ToolDragAreas areas{};
  areas.area = {int16_t(lane.top - kDragAreaMargin), int16_t(0), int16_t(lane.bottom + kDragAreaMargin),
                int16_t(lane.right + kDragAreaMargin)};
  areas.right = {areas.area.top, int16_t(areas.area.right - kSideZoneDepth), areas.area.bottom, areas.area.right};
  areas.left = {areas.area.top, areas.area.left, areas.area.bottom, gEditorTimeOrigin};
  areas.bottom = {int16_t(areas.area.bottom - kSideZoneDepth), areas.area.left, areas.area.bottom, areas.area.right};
  areas.top = {areas.area.top, areas.area.left, int16_t(areas.area.top + kTopZoneDepth), areas.area.right};
  const ToolDragRecord record{nullptr, FollowPointer, RestoreStart, ScrollView};
  const OSErr status = TrackToolDrag(record, start, areas);
  gSnapOrigin = 0;
  const bool changed = gDrag.dt != 0 || gDrag.dp != 0 || gDrag.copy;
  // The drag's own changes go; the result comes back as one undo step.
  PutListBack(gDrag.original);
  if (status != noErr || !changed) {
    RedrawEditor();
    return status == noErr ? noErr : kErrDragCancelled;
  }
  if (RunUndoableCurrentTrack(ApplyFinalDeltas) == 0) return kErrMemFull;
  RecalcTrackEndUnderEngineLock();
  gDocumentDirty = 1;
  RedrawEditor();
  return noErr;
}

OSErr DragNoteEdge(int32_t* change, int16_t edge) {
  *change = 0;
  if (gCurrentEvent == nullptr) return kErrParam;
  const auto* note = reinterpret_cast<const NoteEvent*>(gCurrentEvent);
  const int32_t old = edge == kNoteEndEdge ? note->time + note->duration : note->time;
  // Hidden until the display count is negative; shown again at the end.
  int32_t shown = ShowCursor(false);
  const int32_t shownBefore = shown + 1;
  while (shown >= 0) shown = ShowCursor(false);
  OSErr status = noErr;
  int32_t snapped = old;
  while (IsMouseButtonStillDown()) {
    if (EscapePressed()) {
      status = kErrDragCancelled;
      break;
    }
    UpdateMousePosition();
    snapped = SnapToCurrentGrid(EditorXToClocks(gMousePoint.h, true), gSnapToGridOn, 0.0f, true);
    if (!HoldButtonForTicks(1)) break;
  }
  if (status == noErr) {
    UpdateMousePosition();
    snapped = SnapToCurrentGrid(EditorXToClocks(gMousePoint.h, true), gSnapToGridOn, 0.0f, true);
  }
  ShowCursorAgain(shownBefore);
  if (status == noErr) *change = snapped - old;
  return status;
}

namespace {

// What the undoable length and velocity changes apply (they take no
// arguments): the change, the clicked note's offset in the list, and
// whether the selection goes along.
int32_t gLengthChange = 0;
bool gChangeWholeSelection = false;
int32_t gClickedOffset = 0;

void ChangeLength(NoteEvent* note) {
  if (note->duration == 0) return;  // a long note keeps its length
  note->duration = uint16_t(std::clamp<int32_t>(note->duration + gLengthChange, 1, kLongestNoteDuration));
}

// The change applied to the clicked note, or to every selected note when
// the clicked one is selected.
void ChangeClickedOrSelectedNotes(void (*change)(NoteEvent*)) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return;
  if (!gChangeWholeSelection) {
    change(reinterpret_cast<NoteEvent*>(block.start + gClickedOffset));
    return;
  }
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start); EventHeadInBlock(e, block.end) && e->time != 0;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    if ((e->status & kStatusKindMask) == kEventKindNote && (e->flags & kEventSelected) != 0)
      change(reinterpret_cast<NoteEvent*>(e));
    e = EventAfter(e, length);
  }
}

void ApplyLengthChange() {
  SetCurrentUndoKind(kUndoKindGrow);
  EditCurrentTrackList([] { ChangeClickedOrSelectedNotes(ChangeLength); });
}

}  // namespace

OSErr DragNoteLengthCommand() {
  if (gCurrentEvent == nullptr || gCurrentTrack == nullptr) return kErrParam;
  const EventBlock block = CurrentTrackEventBlock();
  gClickedOffset = int32_t(reinterpret_cast<uint8_t*>(gCurrentEvent) - block.start);
  gChangeWholeSelection = (gCurrentEvent->flags & kEventSelected) != 0;
  const OSErr status = DragNoteEdge(&gLengthChange, kNoteEndEdge);
  if (status != noErr || gLengthChange == 0) return status;
  if (RunUndoableCurrentTrack(ApplyLengthChange) == 0) return kErrMemFull;
  RecalcTrackEndUnderEngineLock();
  gDocumentDirty = 1;
  RedrawEditor();
  return noErr;
}

void NoteDragClick(uint16_t modifiers) {
  const bool copy = (modifiers & kModifierOption) != 0;
  if ((modifiers & kModifierShift) != 0 && !copy)
    DragNoteLengthCommand();
  else
    DragNotes(copy);
}

namespace {

// Velocity units one pixel of a stalk drag is worth.
constexpr int32_t kVelocityPerPixel = 4;
constexpr uint8_t kVelocityValueBits = 0x7F;
int32_t gVelocityChange = 0;

void ChangeVelocity(NoteEvent* note) {
  const int32_t value = std::clamp<int32_t>((note->velocity & kVelocityValueBits) + gVelocityChange, 0,
                                            kVelocityValueBits);
  note->velocity = uint8_t((note->velocity & ~kVelocityValueBits) | value);
}

void ApplyVelocityChange() {
  SetCurrentUndoKind(kUndoKindGrow);
  EditCurrentTrackList([] { ChangeClickedOrSelectedNotes(ChangeVelocity); });
}

}  // namespace

OSErr DragNoteVelocity() {
  if (gCurrentEvent == nullptr || gCurrentTrack == nullptr) return kErrParam;
  const EventBlock block = CurrentTrackEventBlock();
  gClickedOffset = int32_t(reinterpret_cast<uint8_t*>(gCurrentEvent) - block.start);
  gChangeWholeSelection = (gCurrentEvent->flags & kEventSelected) != 0;
  const int16_t startY = gMousePoint.v;  // the press
  int16_t y = startY;
  bool held = true;
  while (held) {
    held = IsMouseButtonStillDown();
    if (EscapePressed()) return kErrDragCancelled;
    UpdateMousePosition();
    y = gMousePoint.v;
    if (held) held = HoldButtonForTicks(1);
  }
  gVelocityChange = (startY - y) * kVelocityPerPixel;
  if (gVelocityChange == 0) return noErr;
  if (RunUndoableCurrentTrack(ApplyVelocityChange) == 0) return kErrMemFull;
  gDocumentDirty = 1;
  RedrawEditor();
  return noErr;
}

OSErr ChangeSelectedNoteLengths(int32_t change) {
  if (gCurrentTrack == nullptr || change == 0) return kErrParam;
  gChangeWholeSelection = true;
  gLengthChange = change;
  if (RunUndoableCurrentTrack(ApplyLengthChange) == 0) return kErrMemFull;
  RecalcTrackEndUnderEngineLock();
  gDocumentDirty = 1;
  RedrawEditor();
  return noErr;
}

namespace {

void ChangeTrackVelocities(void*) {
  EditCurrentTrackList([] { ChangeClickedOrSelectedNotes(ChangeVelocity); });
}

void ApplySelectedTracksVelocityChange() {
  SetCurrentUndoKind(kUndoKindGrow);
  ForEachSelectedTrackWithEvents(ChangeTrackVelocities, nullptr);
}

}  // namespace

OSErr ChangeSelectedTracksVelocities(int32_t change) {
  if (change == 0) return kErrParam;
  gChangeWholeSelection = true;
  gVelocityChange = change;
  if (RunUndoable(ApplySelectedTracksVelocityChange) == 0) return kErrMemFull;
  gDocumentDirty = 1;
  RedrawEditor();
  return noErr;
}

namespace {

// The current track's list with a copy after each selected note: the copy
// stays selected, the note it was made from no longer is.
void DuplicateSelectedNotes() {
  SetCurrentUndoKind(kUndoKindDrag);
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return;
  std::vector<uint8_t> list;
  list.reserve(size_t(block.end - block.start));
  const uint8_t* e = block.start;
  while (EventHeadInBlock(reinterpret_cast<const TrackEvent*>(e), block.end)) {
    auto* event = reinterpret_cast<TrackEvent*>(const_cast<uint8_t*>(e));
    if (event->time == 0) break;
    const int32_t length = CheckedEventLength(event, block.end);
    if (length == 0) return;  // a damaged list is left as it is
    const size_t at = list.size();
    list.insert(list.end(), e, e + length);
    if ((event->status & kStatusKindMask) == kEventKindNote && (event->flags & kEventSelected) != 0) {
      list[at + offsetof(TrackEvent, flags)] &= uint8_t(~kEventSelected);
      list.insert(list.end(), e, e + length);
    }
    e += length;
  }
  list.insert(list.end(), e, static_cast<const uint8_t*>(block.end));  // the end record
  PutListBack(list);
}

bool HasSelectedNote() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return false;
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start); EventHeadInBlock(e, block.end) && e->time != 0;) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) return false;
    if ((e->status & kStatusKindMask) == kEventKindNote && (e->flags & kEventSelected) != 0) return true;
    e = EventAfter(e, length);
  }
  return false;
}

}  // namespace

OSErr DuplicateAndDragCommand() {
  if (gCurrentTrack == nullptr || !HasSelectedNote()) return kErrParam;
  if (RunUndoableCurrentTrack(DuplicateSelectedNotes) == 0) return kErrMemFull;
  gDocumentDirty = 1;
  RedrawEditor();
  return noErr;
}
