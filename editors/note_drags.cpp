#include "editors/note_drags.h"
#include "editors/position_readout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "editors/drum_row_marking.h"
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
#include "model/selection.h"
#include "model/time_ruler.h"
#include "model/track_end.h"
#include "model/track_event.h"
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

// A track whose notes the drag moves: its whole list before the drag and
// its records.
struct DraggedTrack {
  int32_t number = 0;
  std::vector<uint8_t> original;
  std::vector<Record> records;
};

// What a move or copy drag works on: the clicked note's track first, then,
// when the clicked note is selected, every other selected track whose
// selected notes go along.
struct NoteDrag {
  std::vector<DraggedTrack> tracks;
  bool copy = false;
  int32_t grabbedTime = 0;        // the clicked note's start
  int16_t notePitch = 0;          // the clicked note's pitch
  int16_t grabbedPitch = 0;       // the pitch under the press
  int16_t slot = 0;
  int32_t dt = 0, dp = 0;         // the deltas now applied
} gDrag;

// Runs change() with each dragged track current in turn; the clicked
// note's track is current again afterwards.
template <typename Change>
void ForEachDraggedTrack(Change change) {
  for (DraggedTrack& track : gDrag.tracks) {
    SelectTrackNumber(track.number);
    change(track);
  }
  SelectTrackNumber(gDrag.tracks.front().number);
}

// The current track's list back to these bytes.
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

// Every dragged track's list as it was before the drag.
void PutAllListsBack() {
  ForEachDraggedTrack([](const DraggedTrack& track) { PutListBack(track.original); });
}

// The track's list made from its original with the dragged notes moved by
// the deltas (and, in a copy, their originals kept), sorted by time with
// records of equal time in their order.
std::vector<uint8_t> MovedList(const DraggedTrack& track, int32_t dt, int32_t dp) {
  // Each record of the new list: where its bytes come from and, for a
  // dragged note's moved copy, its new time.
  struct Placed {
    int32_t time;
    int32_t record;  // index into track.records
    bool moved;
  };
  std::vector<Placed> placed;
  placed.reserve(track.records.size() * (gDrag.copy ? 2 : 1));
  int32_t bytes = 0;
  for (int32_t k = 0; k < int32_t(track.records.size()); ++k) {
    const Record& r = track.records[size_t(k)];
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
    const Record& r = track.records[size_t(p.record)];
    std::memcpy(out, track.original.data() + r.offset, size_t(r.length));
    if (p.moved) {
      auto* note = reinterpret_cast<NoteEvent*>(out);
      note->time = p.time;
      note->pitch = uint8_t(std::clamp<int32_t>(note->pitch + dp, 0, kHighestMidiPitch));
      note->flags = uint8_t(note->flags & ~kEventWorkMarks);
    }
    out += r.length;
  }
  return list;
}

void MoveDraggedEvents(int32_t dt, int32_t dp) {
  ForEachDraggedTrack([&](const DraggedTrack& track) { PutListBack(MovedList(track, dt, dp)); });
  gDrag.dt = dt;
  gDrag.dp = dp;
}

void ApplyFinalDeltas() {
  SetCurrentUndoKind(kUndoKindDrag);
  MoveDraggedEvents(gDrag.dt, gDrag.dp);
}

// The readout of the dragged template where the deltas now put it; in a
// drum pane the row under the pointer is marked.
void UpdateDragReadout() {
  DrawReadoutField(gDrag.grabbedTime + gDrag.dt, int16_t(gDrag.notePitch + gDrag.dp), 0, kReadoutNoValue, true);
  TrackDrumRowUnderMouse(gMousePoint.v);
}

void ApplyDragFromPointer(void*, Point p) {
  int32_t dt = 0, dp = 0;
  if (gDragAxisMode != kDragPitchOnly) {
    const int32_t start = SnapEditorTime(EditorXToClocks(p.h, true), true) - gSnapOrigin;
    dt = start - gDrag.grabbedTime;
  }
  if (gDragAxisMode != kDragTimeOnly && gDragAxisMode != kDragUndecided)
    dp = PitchAtPaneY(gDrag.slot, p.v) - gDrag.grabbedPitch;
  if (dt == gDrag.dt && dp == gDrag.dp) return;
  MoveDraggedEvents(dt, dp);
  RedrawEditor();
  UpdateDragReadout();
}

void RestoreStart(void*) {
  if (gDrag.dt == 0 && gDrag.dp == 0 && !gDrag.copy) return;
  PutAllListsBack();
  gDrag.dt = gDrag.dp = 0;
  RedrawEditor();
}

void ScrollView(void*, ScrollZone zone) {
  if (zone != kZoneLeft && zone != kZoneRight) return;
  const int32_t step = EditorLineScrollStep();
  if (ScrollEditorBy(zone == kZoneRight ? step : -step)) RedrawEditor();
}

// A track's records as its list holds them now: the clicked record (at
// clickedOffset; -1 in the other tracks) is dragged, and with the
// selection every selected note. False for a damaged list.
bool TakeRecords(DraggedTrack* track, int32_t clickedOffset, bool withSelection) {
  track->records.clear();
  const uint8_t* start = track->original.data();
  const uint8_t* end = start + track->original.size();
  for (int32_t offset = 0;;) {
    auto* e = reinterpret_cast<const TrackEvent*>(start + offset);
    if (!EventHeadInBlock(e, end) || e->time == 0) break;
    const int32_t length = CheckedEventLength(const_cast<TrackEvent*>(e), end);
    if (length == 0) return false;
    const bool note = (e->status & kStatusKindMask) == kEventKindNote;
    const bool dragged = offset == clickedOffset || (withSelection && note && (e->flags & kEventSelected) != 0);
    track->records.push_back({offset, length, e->time, dragged});
    offset += length;
  }
  return true;
}

// The other selected tracks whose selected notes go along with the
// clicked one's: their lists as they are, the selected notes dragged. A
// track whose list is damaged stays where it is.
void TakeOtherSelectedTracks() {
  const int32_t clicked = gDrag.tracks.front().number;
  for (int32_t n = 0; n <= kMaxTrackNumber; ++n) {
    const Track* track = GetTrackByNumber(n);
    if (n == clicked || track == nullptr || !IsTrackSelected(track) || track->eventList == 0) continue;
    const EventBlock block = EventBlockOf(track->eventList);
    if (block.start == nullptr) continue;
    DraggedTrack other;
    other.number = n;
    other.original.assign(block.start, block.end);
    if (!TakeRecords(&other, -1, true)) continue;
    if (std::none_of(other.records.begin(), other.records.end(), [](const Record& r) { return r.dragged; })) continue;
    gDrag.tracks.push_back(std::move(other));
  }
}

// The grabbed note as the drag's template: the time and pitch the
// pointer's deltas are measured from.
void ReadDragTemplate(const NoteEvent* note) {
  gDrag.grabbedTime = note->time;
  gDrag.notePitch = note->pitch;
}

// The press's place on the note: its pitch row, and its distance from the
// note's start, which keeps the start (not the pointer) on the grid.
void SetDragOffsets(Point press) {
  gDrag.grabbedPitch = PitchAtPaneY(gDrag.slot, press.v);
  gSnapOrigin = EditorXToClocks(press.h, true) - gDrag.grabbedTime;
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
  DraggedTrack clicked;
  clicked.number = gCurrentTrackNumber;
  clicked.original.assign(block.start, block.end);
  const bool withSelection = (gCurrentEvent->flags & kEventSelected) != 0;
  if (!TakeRecords(&clicked, clickedOffset, withSelection)) return kErrRecordBadSize;
  gDrag.tracks.push_back(std::move(clicked));
  // A selected note takes every selected note of the selected tracks along.
  if (withSelection && IsTrackSelected(gCurrentTrack)) TakeOtherSelectedTracks();
  gDrag.copy = copy;
  gDrag.slot = gCurrentEditorTrackSlot;
  ReadDragTemplate(reinterpret_cast<const NoteEvent*>(gCurrentEvent));
  const Point start = gMousePoint;  // the press
  SetDragOffsets(start);
  UpdateDragReadout();
  gDragAxisMode = kDragFree;
  const Rect lane = EditorLaneRect(gDrag.slot);
  ToolDragAreas areas{};
  areas.area = {int16_t(lane.top - kDragAreaMargin), int16_t(0), int16_t(lane.bottom + kDragAreaMargin),
                int16_t(lane.right + kDragAreaMargin)};
  areas.right = {areas.area.top, int16_t(areas.area.right - kSideZoneDepth), areas.area.bottom, areas.area.right};
  areas.left = {areas.area.top, areas.area.left, areas.area.bottom, gEditorTimeOrigin};
  areas.bottom = {int16_t(areas.area.bottom - kSideZoneDepth), areas.area.left, areas.area.bottom, areas.area.right};
  areas.top = {areas.area.top, areas.area.left, int16_t(areas.area.top + kTopZoneDepth), areas.area.right};
  const ToolDragRecord record{nullptr, ApplyDragFromPointer, RestoreStart, ScrollView};
  const OSErr status = TrackToolDrag(record, start, areas);
  ForgetDrumRowUnderMouse();
  gSnapOrigin = 0;
  const bool changed = gDrag.dt != 0 || gDrag.dp != 0 || gDrag.copy;
  // The drag's own changes go; the result comes back as one undo step.
  PutAllListsBack();
  if (status != noErr || !changed) {
    RedrawEditor();
    return status == noErr ? noErr : kErrDragCancelled;
  }
  // Several tracks move only when all of them are selected: the snapshot
  // of the selected tracks holds them.
  const uint8_t taken =
      gDrag.tracks.size() == 1 ? RunUndoableCurrentTrack(ApplyFinalDeltas) : RunUndoable(ApplyFinalDeltas);
  if (taken == 0) return kErrMemFull;
  ForEachDraggedTrack([](const DraggedTrack&) { RecalcTrackEndUnderEngineLock(); });
  gDocumentDirty = 1;
  RedrawEditor();
  return noErr;
}

namespace {

// Where the edge a length drag moves lies now: a note's or a subsection
// block's end, or its start.
int32_t EdgeTime(const TrackEvent* e, int16_t edge) {
  if (edge != kNoteEndEdge) return e->time;
  if ((e->status & kStatusKindMask) == kEventKindSubsection) return e->time + SubsectionEventLength(e);
  return e->time + reinterpret_cast<const NoteEvent*>(e)->duration;
}

// The readout while an edge moves: the length the end would give (a long
// note tells so, its length stays), or the start's new position.
void UpdateResizeReadout(const TrackEvent* e, int16_t edge, int32_t snapped) {
  const bool note = (e->status & kStatusKindMask) == kEventKindNote;
  const int16_t pitch = note ? int16_t(reinterpret_cast<const NoteEvent*>(e)->pitch) : kReadoutNoPitch;
  if (edge != kNoteEndEdge) {
    DrawReadoutField(snapped, pitch, 0, kReadoutNoValue, true);
    return;
  }
  const bool longNote = note && reinterpret_cast<const NoteEvent*>(e)->duration == 0;
  DrawReadoutField(e->time, pitch, longNote ? kReadoutLongNote : snapped, kReadoutNoValue, true);
}

}  // namespace

OSErr DragNoteEdge(int32_t* change, int16_t edge) {
  *change = 0;
  if (gCurrentEvent == nullptr) return kErrParam;
  const TrackEvent* grabbed = gCurrentEvent;
  const int32_t old = EdgeTime(grabbed, edge);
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
    const int32_t now = SnapEditorTime(EditorXToClocks(gMousePoint.h, true), true);
    if (now != snapped) UpdateResizeReadout(grabbed, edge, now);
    snapped = now;
    if (!HoldButtonForTicks(1)) break;
  }
  if (status == noErr) {
    UpdateMousePosition();
    snapped = SnapEditorTime(EditorXToClocks(gMousePoint.h, true), true);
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

void ChangeNoteLength(NoteEvent* note) {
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
  EditCurrentTrackList([] { ChangeClickedOrSelectedNotes(ChangeNoteLength); });
}

}  // namespace

OSErr DragNoteLengthCommand() {
  if (gCurrentEvent == nullptr || gCurrentTrack == nullptr) return kErrParam;
  const EventBlock block = CurrentTrackEventBlock();
  gClickedOffset = int32_t(reinterpret_cast<uint8_t*>(gCurrentEvent) - block.start);
  gChangeWholeSelection = (gCurrentEvent->flags & kEventSelected) != 0;
  const OSErr status = DragNoteEdge(&gLengthChange, kNoteEndEdge);
  if (status != noErr || gLengthChange == 0) return status;
  // A long note alone keeps its length: no step that changes nothing.
  const bool longNote = reinterpret_cast<const NoteEvent*>(gCurrentEvent)->duration == 0;
  if (longNote && !gChangeWholeSelection) return noErr;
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

void ChangeNoteVelocity(NoteEvent* note) {
  const int32_t value = std::clamp<int32_t>((note->velocity & kVelocityValueBits) + gVelocityChange, 0,
                                            kVelocityValueBits);
  note->velocity = uint8_t((note->velocity & ~kVelocityValueBits) | value);
}

void ApplyVelocityChange() {
  SetCurrentUndoKind(kUndoKindGrow);
  EditCurrentTrackList([] { ChangeClickedOrSelectedNotes(ChangeNoteVelocity); });
}

}  // namespace

OSErr DragNoteVelocity() {
  if (gCurrentEvent == nullptr || gCurrentTrack == nullptr) return kErrParam;
  const EventBlock block = CurrentTrackEventBlock();
  gClickedOffset = int32_t(reinterpret_cast<uint8_t*>(gCurrentEvent) - block.start);
  gChangeWholeSelection = (gCurrentEvent->flags & kEventSelected) != 0;
  const int16_t startY = gMousePoint.v;  // the press
  const auto* clicked = reinterpret_cast<const NoteEvent*>(gCurrentEvent);
  const int32_t velocity = clicked->velocity & kVelocityValueBits;
  int16_t y = startY;
  bool held = true;
  while (held) {
    held = IsMouseButtonStillDown();
    if (EscapePressed()) return kErrDragCancelled;
    UpdateMousePosition();
    // The clicked note's velocity as the drag leaves it.
    if (gMousePoint.v != y)
      DrawReadoutField(clicked->time, clicked->pitch, 0,
                       std::clamp<int32_t>(velocity + (startY - gMousePoint.v) * kVelocityPerPixel, 0,
                                           kVelocityValueBits),
                       false);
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

bool DragStrikeVelocity() {
  int16_t value = 0;
  if (HitTestLaneEvents(kHitNotes, &value) != kLaneHitNote) return false;
  DragNoteVelocity();
  return true;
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
  EditCurrentTrackList([] { ChangeClickedOrSelectedNotes(ChangeNoteVelocity); });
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
