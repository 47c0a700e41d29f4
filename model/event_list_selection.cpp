// The editors' event filter and the selection bits of event records.
#include "model/event_list_selection.h"

#include <algorithm>

#include "core/ui_hooks.h"
#include "model/commands_hooks.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/menu_switches.h"
#include "model/selection_range.h"
#include "model/track_event.h"
#include "platform/memory.h"

uint16_t gEventFilterMask = 0xFFFF;
uint8_t gControllerFilter[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// note 0, poly pressure 1, controller 2, program 3, channel pressure 4,
// pitch bend 5, SysEx 6, subsection 7.
const int8_t kEventFilterClass[16] = {-1, -1, -1, -1, 6, 7, -1, -1, -1, 0, 1, 2, 3, 4, 5, -1};
int32_t gSelectedPitchMin = 127;  // 127..0: no pitch selected yet
int32_t gSelectedPitchMax = 0;

bool IsEventShownByFilter(const TrackEvent* e) {
  // The upper four bits of the status pick the class: 0x90 gives index 9, class 0, so bit 0 of the
  // mask decides. Class -1 has to be refused before the shift.
  const int8_t filterClass = kEventFilterClass[e->status >> 4];
  if (filterClass < 0 || !(gEventFilterMask & (1u << filterClass))) return false;
  if ((e->status & 0xF0) == kEventKindController) {
    const uint8_t controller = reinterpret_cast<const ShortEvent*>(e)->data1 & 0x7F;
    // Eight controllers share a byte: controller 74 is bit 2 of byte 9.
    return gControllerFilter[controller >> 3] & (1u << (controller & 7));
  }
  return true;
}

bool IsCurrentEventShownByFilter() { return IsEventShownByFilter(gCurrentEvent); }

void DeselectTrackEvents() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    e->flags &= uint8_t(~kEventSelected);
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    e = EventAfter(e, length);
  }
}

bool IsPlainSelected() {
  return (gCurrentEvent->flags & (kEventSelected | kEventWorkMarks)) == kEventSelected;
}

// Drum rows would map the pitch through the track's drum set; no drum set
// maps pitches yet, so the pitch stands for itself either way.
void ExtendRangeToCurrentEvent(int32_t tick, bool /*useDrumRows*/) {
  // Time 0 marks the end record, so a selection start of 0 counts as 1 and the range begins at a
  // tick an event can have.
  const int32_t selectionStart = std::max(gSelectionStartTick, 1);
  const int32_t start = std::min(tick, selectionStart);
  const int32_t eventEnd = GetCurrentEventEnd();
  const int32_t end = std::max(eventEnd, int32_t{gSelectionEndTick});
  SetRangeTicks(start, end);
  if ((gCurrentEvent->status & 0xF0) != kEventKindNote) return;
  const int32_t pitch = reinterpret_cast<const NoteEvent*>(gCurrentEvent)->pitch;
  // A first pitch of 60 turns the empty 127..0 into 60..60; a later 64 widens it to 60..64.
  gSelectedPitchMin = std::min(gSelectedPitchMin, pitch);
  gSelectedPitchMax = std::max(gSelectedPitchMax, pitch);
}

// The record comes from gCurrentEvent but its time from the argument, so both must describe the
// same event. Passing kSelectDeselect and kSelectSelect together toggles the event, as only one
// branch can run.
int32_t ApplyEventSelection(int32_t eventTime, uint32_t flags) {
  if (eventTime == 0) return 0;
  TrackEvent* e = gCurrentEvent;
  uint8_t f = e->flags;
  if (gEventRecord.modifiers & kModifierCleanSelection) f &= uint8_t(~kEventWorkMarks);
  int32_t result = 0;
  if ((f & kEventSelected) && (flags & kSelectDeselect)) {
    f &= uint8_t(~kEventSelected);
    result = 1;
  } else if (!(f & kEventSelected) && (flags & kSelectSelect)) {
    ExtendRangeToCurrentEvent(eventTime, flags & kSelectDrumRows);
    f |= kEventSelected;
    result = 2;
  }
  // Stored before the span walk, which starts at this same record and writes flags directly.
  e->flags = f;
  if ((flags & kSelectNoteSpan) && (e->status & 0xF0) == kEventKindNote) {
    // Every non-note record from the note up to its end is selected too.
    const int32_t end = eventTime + reinterpret_cast<const NoteEvent*>(e)->duration;
    const EventBlock block = CurrentTrackEventBlock();
    TrackEvent* r = e;
    // The bound is inclusive: a note at 480 lasting 240 also selects a controller at 720.
    while (EventHeadInBlock(r, block.end) && r->time != 0 && r->time <= end) {
      if ((r->status & 0xF0) != kEventKindNote) r->flags |= kEventSelected;
      const int32_t length = CheckedEventLength(r, block.end);
      if (length == 0) break;
      r = EventAfter(r, length);
    }
  }
  return result;
}

void RangeFromSelectedEvents() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr) return;
  int32_t start = 0;
  int32_t end = 0;
  TrackEvent* const saved = gCurrentEvent;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    if (e->flags & kEventSelected) {
      // GetCurrentEventEnd reads the global, so it is pointed at each selected record in turn and
      // restored after the walk.
      gCurrentEvent = e;
      if (start == 0) start = e->time;
      // The sorted list makes the first selected record the earliest, but a long early note can
      // outlast later ones, so the end needs a maximum over all of them.
      end = std::max(end, GetCurrentEventEnd());
    }
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    e = EventAfter(e, length);
  }
  gCurrentEvent = saved;
  if (start != 0) SetRangeTicks(start, end);
}

// Relies on time order: once a record lies at or past the selection end, no later one can qualify,
// hence the stop. With a range of 480 to 960, a note at 400 lasting 100 still sounds at 480 and
// can be accepted; one lasting 80 ends exactly there and is rejected.
int32_t TestEventInRange(EventTest test) {
  const TrackEvent* e = gCurrentEvent;
  const int32_t t = e->time;
  if (t != 0 && t >= gSelectionStartTick && t < gSelectionEndTick) return test() ? 1 : 0;
  if (t == 0 || t >= gSelectionEndTick || EditNotesInSelectionOnly()) return -1;
  if ((e->status & 0xF0) == kEventKindNote && test() &&
      t + reinterpret_cast<const NoteEvent*>(e)->duration > gSelectionStartTick) {
    return 1;
  }
  return 0;
}

void SelectFilteredEvents(bool toggle) {
  const Handle list = gCurrentTrack->eventList;
  if (list == 0 || gSelectionStartTick >= gSelectionEndTick) return;
  const EventTest test = gCommands.FrontWindowEventTest();
  const uint8_t state = TbHandleStateGet(list);
  // Locked because raw record pointers are held across the calls to the test; the saved state is
  // put back on the way out.
  auto* start = static_cast<uint8_t*>(TbHandleLock(list));
  const EventBlock block = {start, start + TbHandleSize(list)};
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  // In this mode TestEventInRange answers -1 for a record before the range, so a walk from the
  // list's start would end at once.
  if (EditNotesInSelectionOnly()) e = FindEventAtOrAfter(e, block.end, gSelectionStartTick);
  TrackEvent* const saved = gCurrentEvent;
  // The end record needs no check here, since its time of 0 makes the verdict -1.
  while (e != nullptr && EventHeadInBlock(e, block.end)) {
    gCurrentEvent = e;
    // The walk filters read the event's kind from gEventKind.
    SplitEventStatus(e);
    const int32_t verdict = TestEventInRange(test);
    if (verdict < 0) break;
    if (verdict == 1) e->flags = uint8_t(toggle ? e->flags ^ kEventSelected : e->flags | kEventSelected);
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    e = EventAfter(e, length);
  }
  gCurrentEvent = saved;
  TbHandleStateSet(list, state);
}
