/*
 * Filters, walks, clears and compacts the current track's events in place, through one shared
 * cursor, gCurrentEvent. A filter is installed and a seek places the cursor; SplitEventStatus then
 * sets gEventKind and gEventChannel for the event, and the filter functions, which take no
 * arguments, judge it from those globals. Removed bytes stay in the block as a gap, counted in
 * gEventBytesRemoved, until one shrink after the walk gives them back. Inserting grows the block,
 * so pointers into it have to be taken again afterwards.
 */
#include "commands/event_walk.h"

#include <algorithm>
#include <cstring>

#include "commands/edit_focus_hooks.h"
#include "core/ui_hooks.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_index.h"
#include "model/event_list_selection.h"
#include "model/event_list_sort.h"
#include "model/lane_kinds.h"
#include "model/section.h"
#include "model/section_blocks.h"
#include "model/selection_range.h"
#include "platform/memory.h"
#include "ui/track_rows.h"
#include "ui/window_records.h"

namespace {

// Kinds from here up carry a channel in the status's low nibble.
constexpr uint8_t kFirstChannelKind = 0x80;

uint8_t* Bytes(TrackEvent* e) { return reinterpret_cast<uint8_t*>(e); }

// Meaningful for notes alone, so callers test the kind first; the end is the first tick after the
// note.
int32_t NoteEnd(TrackEvent* e) { return e->time + AsNote(e)->duration; }

// Opens `size` bytes at `offset` of the current track's block (everything
// from there, the end record and any gap left by a removal, moves up) and
// copies the record in. The memory status; the list is unchanged on failure.
OSErr InsertRecordBytesAt(int32_t offset, const void* record, int32_t size) {
  // The size before growth bounds the bytes to move up. The handle is dereferenced only after
  // GrowTrackEvents, since growing may move the block.
  const int32_t oldSize = TbHandleSize(gCurrentTrack->eventList);
  const OSErr status = GrowTrackEvents(size);
  if (status != noErr) return status;
  auto* start = static_cast<uint8_t*>(TbHandleDeref(gCurrentTrack->eventList));
  std::memmove(start + offset + size, start + offset, size_t(oldSize - offset));
  std::memcpy(start + offset, record, size_t(size));
  ForgetEventListIndex(gCurrentTrack->eventList);
  return noErr;
}

// Whether gCurrentEvent heads a whole record inside the current block.
bool CurrentEventReadable(const EventBlock& block) {
  // Covers the record's head; the walks follow it with CheckedEventLength before they trust the
  // record's length.
  return gCurrentEvent != nullptr && EventHeadInBlock(gCurrentEvent, block.end);
}

}  // namespace

// ---- State -----------------------------------------------------------------

uint8_t gEventWalkAdvance = 1;
// Bytes already taken out of the list but still part of the block, lying behind the end record
// until ShrinkTrackEventsBy.
int32_t gEventBytesRemoved = 0;
// Where the next kept event goes during a compaction; null again once CloseCompactionGap has run.
uint8_t* gEventWritePos = nullptr;
EventWalkFilter gEventWalkFilter = AcceptAnyEvent;
// The filter that decides what ClearEventRange and RemoveEventRun take; they do not ask
// gEventWalkFilter.
EventWalkFilter gEventWalkFilter2 = AcceptAnyEvent;
EventWalkFilter gEventSelectFilter = AcceptAnyEvent;
uint8_t gLanePolyNote = 0;
int32_t gEditFocusKind = kFocusNoteLane;
uint8_t gEditOptions = 0;
Handle gMergeSource = 0;

// ---- Filters ---------------------------------------------------------------

bool AcceptAnyEvent() { return true; }
bool RejectAllEvents() { return false; }

// Reads gEventKind, so SplitEventStatus must have run on the current event. Both pitch bounds are
// included: with 60 and 72, a note of pitch 72 passes.
bool IsNoteInRange() {
  if (gEventKind != kEventKindNote) return false;
  const int16_t pitch = AsNote(gCurrentEvent)->pitch;
  return pitch >= gNoteRangeLow && pitch <= gNoteRangeHigh;
}
bool IsUnflaggedEvent() { return (gCurrentEvent->flags & kEventWorkMarks) == 0; }
bool IsNoteInRangeOrUnflagged() { return gEventKind == kEventKindNote ? IsNoteInRange() : IsUnflaggedEvent(); }
// One masked comparison asks two things: the selected bit is set and the work marks are all clear.
bool IsSelectedNote() {
  return gEventKind == kEventKindNote && (gCurrentEvent->flags & (kEventSelected | kEventWorkMarks)) == kEventSelected;
}
bool IsNoteEvent() { return gEventKind == kEventKindNote; }
bool IsPitchBendEvent() { return gEventKind == kEventKindPitchBend; }
bool IsChannelPressureEvent() { return gEventKind == kEventKindChannelPressure; }
bool IsProgramEvent() { return gEventKind == kEventKindProgram; }
bool IsLaneControllerEvent() {
  return gEventKind == kEventKindController && reinterpret_cast<ShortEvent*>(gCurrentEvent)->data1 == gLaneController;
}
bool IsLanePolyAftertouchEvent() {
  return gEventKind == kEventKindPolyPressure && reinterpret_cast<ShortEvent*>(gCurrentEvent)->data1 == gLanePolyNote;
}
// Asks for the lane at each event instead of fixing it when the filter is installed; a lane index
// without a case accepts nothing.
bool IsLaneEvent() {
  switch (gEditFocusHooks.LaneValueIndex()) {
    case kLaneIndexPitchBend: return IsPitchBendEvent();
    case kLaneIndexController: return IsLaneControllerEvent();
    case kLaneIndexVelocity: return IsNoteInRange();
    case kLaneIndexChannelPressure: return IsChannelPressureEvent();
    case kLaneIndexProgram: return IsProgramEvent();
    case kLaneIndexPolyAftertouch: return IsLanePolyAftertouchEvent();
    default: return false;
  }
}
bool IsVelocityLane() { return gEditFocusHooks.LaneValueIndex() == kLaneIndexVelocity; }

// The second filter has no pitch test, so a clear under these filters also takes notes outside the
// pitch range.
void InstallTrackFilters() {
  gEventWalkFilter = IsNoteInRange;
  gEventWalkFilter2 = IsUnflaggedEvent;
}

// Ignores pitch range and work marks, so a walk over whole sections leaves no event out.
void InstallInputEventFilter() {
  gEventWalkFilter = IsNoteEvent;
  gEventWalkFilter2 = AcceptAnyEvent;
}

// Sets the first filter only; InstallEventFilterForFocus copies it to the second.
void InstallNoteLaneFilter() {
  gEventWalkFilter = IsDrumLaneKind(gLaneKind) ? gEditFocusHooks.IsNoteInSelectedRows : IsNoteInRange;
}

// A start of 0 or 1 counts as the section's beginning, since events lie at tick 1 or later.
bool IsWholeSectionSelected() {
  return gCurrentSection != nullptr && gSelectionStartTick <= 1 &&
         gSelectionEndTick >= gCurrentSection->sectionLength;
}

// The order of the cases matters: an active note filter wins over whatever window is in front, and
// the plain track filters are the fallback.
void InstallEventFilterForFocus() {
  const int16_t front = gUserInterface.GetFrontWindowKind();
  if (gEditFocusHooks.IsNoteFilterActive()) {
    InstallNoteLaneFilter();
    gEventWalkFilter2 = gEventWalkFilter;
  } else if (front == kKindGraphicEditor && !IsNoteLikeLaneKind(gLaneKind) && gLaneKind != kLaneAudio) {
    // This first filter looks at the lane and not at the event: in the velocity lane it accepts
    // whatever it is asked about, in other lanes nothing.
    gEventWalkFilter = IsVelocityLane;
    gEventWalkFilter2 = IsLaneEvent;
  } else if (front == kKindSections || (front == kKindTracks && IsWholeSectionSelected())) {
    InstallInputEventFilter();
  } else {
    InstallTrackFilters();
  }
  gEventSelectFilter = gEventWalkFilter2;
}

// Starts from filters that reject everything, so a focus without track events needs no more than
// its empty case.
void InstallFiltersForEditFocus() {
  gEventBytesRemoved = 0;
  gEventWalkFilter = RejectAllEvents;
  gEventWalkFilter2 = RejectAllEvents;
  switch (gEditFocusKind) {
    case kFocusEventEditor:
      RangeFromSelectedEvents();
      [[fallthrough]];
    case kFocusNoteLane:
    case kFocusDataLane:
    case kFocusKind15Window:
      gEventWalkFilter = IsSelectedNote;
      gEventWalkFilter2 = IsPlainSelected;
      break;
    // The conductor list, the remote control, the mixer and the markers
    // hold no track events: a walk over tracks touches nothing.
    case kFocusSectionEventEditor:
    case kFocusRemoteControl:
    case kFocusMixer:
    case kFocusMarkers:
      break;
    default: {
      // InstallEventFilterForFocus also overwrites the select filter, which has to outlast this
      // call.
      const EventWalkFilter keptSelectFilter = gEventSelectFilter;
      InstallEventFilterForFocus();
      gEventSelectFilter = keptSelectFilter;
    }
  }
}

// Borrows the three filters and puts them back, so a caller may select events between installing
// its own filters and walking.
void SelectEventsForFocus() {
  const EventWalkFilter primary = gEventWalkFilter, secondary = gEventWalkFilter2, select = gEventSelectFilter;
  InstallEventFilterForFocus();
  DeselectTrackEvents();
  SelectFilteredEvents(false);
  gEventWalkFilter = primary;
  gEventWalkFilter2 = secondary;
  gEventSelectFilter = select;
}

// ---- Walker primitives -----------------------------------------------------

void SeekSelectionStart() {
  // Without a block the cursor becomes null, which CurrentEventReadable turns into the end of the
  // walk.
  const EventBlock block = CurrentTrackEventBlock();
  gCurrentEvent = block.start == nullptr
                      ? nullptr
                      : FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, gSelectionStartTick);
  gEventBytesRemoved = 0;
  gEventWalkAdvance = 1;
}

// Unless events are judged by their start alone, the walk begins at the head of the list: a note
// starting before the range may sound into it and need cutting.
void SeekWalkStart() {
  if (gEditOptions & kEditOptionByStart) {
    SeekSelectionStart();
    return;
  }
  const EventBlock block = CurrentTrackEventBlock();
  gCurrentEvent = reinterpret_cast<TrackEvent*>(block.start);
  gEventBytesRemoved = 0;
  gEventWalkAdvance = 1;
}

// After a removal the cursor already stands on the following event, so a cleared gEventWalkAdvance
// makes this call stay put once; stepping would skip that event.
void AdvanceEventWalk() {
  if (gEventWalkAdvance) {
    gCurrentEvent = EventAfter(gCurrentEvent, GetEventLength(gCurrentEvent));
  } else {
    gEventWalkAdvance = 1;
  }
}

// Rebuilds the status from gEventKind and gEventChannel, so those must belong to this event: kind
// 0xB0 on channel 2 gives 0xB2, while kinds below 0x80 go in without a channel. Time stays at 1 or
// more because time 0 marks the end record.
void InitEventTemplate(TrackEvent* e, int32_t time) {
  e->time = std::max(time, 1);
  e->status = gEventKind >= kFirstChannelKind ? uint8_t(gEventKind | gEventChannel) : gEventKind;
}

// Clamped before the narrowing to 16 bits, where a negative or too long duration would wrap; 0
// becomes 1.
void SetNoteDuration(NoteEvent* note, int32_t n) { note->duration = uint16_t(std::clamp(n, 1, kLongestNoteDuration)); }

// Puts the record just before the end record whatever its time, so a caller adding an earlier time
// has to sort the list. A list that fails its check is left alone and the status returned.
OSErr AppendEventRecord(const void* record, int32_t size) {
  if (gCurrentTrack->eventList == 0) return kErrNilHandle;
  const EventBlock block = CurrentTrackEventBlock();
  int32_t endOffset = 0;
  const OSErr checked = CheckEventList(block.start, block.end, &endOffset);
  if (checked != noErr) return checked;
  return InsertRecordBytesAt(endOffset, record, size);
}

OSErr AppendShortEvent(int32_t time, uint8_t kind, uint8_t channel, uint8_t data1, uint8_t data2) {
  const ShortEvent record{std::max(time, 1), 0, uint8_t(kind | (channel & 0x0F)), data1, data2};
  return AppendEventRecord(&record, kShortEventSize);
}

// Removes the current event untested, the caller having judged it, together with the removable
// events right behind it, so the tail moves once per run and not once per event. Returns the bytes
// removed; the block keeps its size, and the caller adds them up for the shrink.
int32_t RemoveEventRun() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || !CurrentEventReadable(block) || gCurrentEvent->time == 0) return 0;
  uint8_t* from = Bytes(gCurrentEvent);
  uint8_t* past = from;
  bool first = true;
  for (;;) {
    auto* e = reinterpret_cast<TrackEvent*>(past);
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    const int32_t t = SplitEventStatus(e);
    if (!first) {
      // The filter reads the cursor, so it must point at the event under test; it goes back to the
      // start of the run below.
      gCurrentEvent = e;
      // A note sounding past the range's end stops the run, so that ClearEventRange can judge it
      // and keep its tail.
      const bool inRun = IsTickInSelection(t) && gEventWalkFilter2() &&
                         (gEventKind != kEventKindNote || NoteEnd(e) <= gSelectionEndTick);
      if (!inRun) break;
    }
    first = false;
    past += length;
  }
  const int32_t removed = int32_t(past - from);
  MoveEventTail(past, from);
  gCurrentEvent = reinterpret_cast<TrackEvent*>(from);
  // The next event now lies where the run began, so the coming advance must not step.
  gEventWalkAdvance = 0;
  return removed;
}

// The index and the cached byte count describe the old size and are dropped with it. The editors
// are marked dirty even when n is 0, since events may have changed in place.
void ShrinkTrackEventsBy(int32_t n) {
  if (n > 0 && gCurrentTrack->eventList != 0) {
    HandleShrinkBy(gCurrentTrack->eventList, n);
    ForgetEventListIndex(gCurrentTrack->eventList);
    CacheTrackEventBytes(nullptr);
  }
  gEditors.MarkEditorSlotsDirty();
}

// Begins a pass with two positions: gCurrentEvent reads and gEventWritePos writes behind it. Each
// event is then kept or dropped in order, and CloseCompactionGap ends the pass.
void BeginEventCompaction() {
  gEventWritePos = Bytes(gCurrentEvent);
  gEventBytesRemoved = 0;
}

void KeepCompactedEvent() {
  // Taken before the copy: a record longer than the gap overwrites its own head as it moves down.
  const int32_t length = GetEventLength(gCurrentEvent);
  if (gEventWritePos != Bytes(gCurrentEvent)) std::memmove(gEventWritePos, gCurrentEvent, size_t(length));
  gEventWritePos += length;
  gCurrentEvent = EventAfter(gCurrentEvent, length);
}

void DropCompactedEvent() {
  const int32_t length = GetEventLength(gCurrentEvent);
  gEventBytesRemoved += length;
  gCurrentEvent = EventAfter(gCurrentEvent, length);
}

// Brings down what the pass did not read, the end record included, before the shrink cuts the
// block's end off.
void CloseCompactionGap() {
  if (gEventBytesRemoved > 0) {
    MoveEventTail(Bytes(gCurrentEvent), gEventWritePos);
    ShrinkTrackEventsBy(gEventBytesRemoved);
  }
  gEventBytesRemoved = 0;
  gEventWritePos = nullptr;
}

// ---- Range operations ------------------------------------------------------

void ClearEventRange(const ClearRangeContext* context) {
  if (gCurrentTrack->eventList == 0 || !IsSelectionNonEmpty()) return;
  // The shift re-times what follows the range: with range 100..200 and shift -100, an event at 250
  // goes to 150. With 0 the cleared span stays open.
  const int32_t shift = context != nullptr ? context->shift : 0;
  const bool byStart = (gEditOptions & kEditOptionByStart) != 0;
  const int32_t start = gSelectionStartTick;
  const int32_t end = gSelectionEndTick;
  // Re-timed tails and the tails of split notes are put in order once at
  // the end: events the filter kept in the range would otherwise lie after
  // a tail moved to the range's end.
  bool reordered = false;
  SeekWalkStart();
  for (;;) {
    // Fetched on each pass, because a split grows the block and may move it.
    const EventBlock block = CurrentTrackEventBlock();
    if (!CurrentEventReadable(block) || CheckedEventLength(gCurrentEvent, block.end) == 0) break;
    const int32_t t = SplitEventStatus(gCurrentEvent);
    if (t == 0) break;
    const bool isNote = gEventKind == kEventKindNote;
    if (IsTickInSelection(t)) {
      // Events the filter refuses keep their time inside the range, even with a shift.
      if (!gEventWalkFilter2()) {
        AdvanceEventWalk();
      } else if (isNote && !byStart && NoteEnd(gCurrentEvent) > end) {
        // Keeps the part behind the range: with range 100..200 and no shift, a note at 150 lasting
        // 100 becomes one at 200 lasting 50. The duration is set first, since NoteEnd still needs
        // the old time.
        AsNote(gCurrentEvent)->duration = uint16_t(NoteEnd(gCurrentEvent) - end);
        InitEventTemplate(gCurrentEvent, end + shift);
        reordered = true;
        AdvanceEventWalk();
      } else {
        gEventBytesRemoved += RemoveEventRun();
        AdvanceEventWalk();
      }
    } else if (t >= end) {
      // Without a shift nothing from here on changes. Tails split off earlier lie at the end of
      // the list, so the walk does not cut them again.
      if (shift == 0) break;
      InitEventTemplate(gCurrentEvent, t + shift);
      AdvanceEventWalk();
    } else {
      // The note starts before the range. One ending exactly at the range start passes the test
      // too, and its duration comes out unchanged.
      if (isNote && !byStart && gEventWalkFilter2() && NoteEnd(gCurrentEvent) >= start) {
        NoteEvent* note = AsNote(gCurrentEvent);
        const int32_t noteEnd = NoteEnd(gCurrentEvent);
        if (noteEnd <= end) {
          note->duration = uint16_t(start - t);
        } else if (shift != 0) {
          // A note spanning the whole range stays one note and takes up the shift: at 50 lasting
          // 200, with range 100..200 and shift -100, it lasts 100.
          SetNoteDuration(note, note->duration + shift);
        } else {
          // Split: the note keeps its head up to the range start, and its
          // tail, unselected, goes behind the list's last record (behind the
          // gap a removal left, which stays the list's end).
          NoteEvent tail = *note;
          // With range 100..200, a note at 50 lasting 200 leaves a head at 50 lasting 50 and this
          // tail at 200 lasting 50.
          tail.time = end;
          tail.flags &= uint8_t(~kEventSelected);
          SetNoteDuration(&tail, noteEnd - end);
          note->duration = uint16_t(start - t);
          // An offset survives the block's move where a pointer would not; the cursor is rebuilt
          // from it after the insertion.
          const int32_t at = int32_t(Bytes(gCurrentEvent) - block.start);
          // The block still holds the bytes removed so far, so the live end record lies that much
          // before the block's end.
          const int32_t endRecord = int32_t(block.end - block.start) - gEventBytesRemoved - kEventEndRecordSize;
          if (InsertRecordBytesAt(endRecord, &tail, kLongEventSize) != noErr) break;
          gCurrentEvent = reinterpret_cast<TrackEvent*>(CurrentTrackEventBlock().start + at);
          reordered = true;
        }
      }
      AdvanceEventWalk();
    }
  }
  ShrinkTrackEventsBy(gEventBytesRemoved);
  gEventBytesRemoved = 0;
  // Sorted after the shrink, when the gap is gone and the list fills its block again.
  if (reordered || shift != 0) SortTrackEvents(gCurrentTrack->eventList);
  gDocumentDirty = 1;
}

// Takes events starting in from..to, with to left out: 100..200 drops an event at 100 and keeps
// one at 200. The installed filters play no part, and notes are neither cut nor judged by their
// end.
void RemoveEventsWhere(int32_t from, int32_t to, EventWalkFilter predicate) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return;
  gCurrentEvent = reinterpret_cast<TrackEvent*>(block.start);
  BeginEventCompaction();
  while (CurrentEventReadable(block) && CheckedEventLength(gCurrentEvent, block.end) != 0) {
    // Sets gEventKind before the predicate reads it.
    const int32_t t = SplitEventStatus(gCurrentEvent);
    // The end record is neither kept nor dropped here; closing the gap moves it.
    if (t == 0) break;
    if (t >= from && t < to && predicate()) {
      DropCompactedEvent();
    } else {
      KeepCompactedEvent();
    }
  }
  CloseCompactionGap();
}
