// Walking, inserting and deleting records of an event list. Every walk is
// bounded by the block; an insert opens its gap with one move inside the
// block's spare capacity rather than copying the list.
#include "model/event_list.h"

#include <cstring>

#include "core/memory_helpers.h"
#include "core/pascal_strings.h"
#include "core/user_feedback.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list_index.h"
#include "model/section_blocks.h"
#include "platform/memory.h"

namespace {

uint8_t* Bytes(TrackEvent* e) { return reinterpret_cast<uint8_t*>(e); }

// Re-takes the current track's block and its cached size after a change.
void RecacheCurrentTrackBytes() { gCurrentTrack->eventBytes = GetTrackEventBytes(); }

}  // namespace

// A missing or unreadable list gives a pair of null pointers, so callers test start alone. The end
// lies one past the last byte of the block, spare bytes included, and both pointers must be taken
// again after the block is resized.
EventBlock EventBlockOf(Handle list) {
  int32_t size = 0;
  auto* start = list ? static_cast<uint8_t*>(TbHandleDerefSized(list, &size)) : nullptr;
  if (start == nullptr) return {nullptr, nullptr};
  return {start, start + size};
}

EventBlock CurrentTrackEventBlock() { return EventBlockOf(gCurrentTrack->eventList); }

// Succeeds only when checked record lengths lead exactly to a whole end record, which is the one
// with time 0. Bytes behind that record are not examined, and endOffset is written on success
// alone.
OSErr CheckEventList(const uint8_t* start, const uint8_t* end, int32_t* endOffset) {
  auto* e = reinterpret_cast<TrackEvent*>(const_cast<uint8_t*>(start));
  for (;;) {
    if (!EventHeadInBlock(e, end)) return kErrRecordBadSize;
    if (e->time == 0) {
      if (end - Bytes(e) < kEventEndRecordSize) return kErrRecordBadSize;
      if (endOffset) *endOffset = int32_t(Bytes(e) - start);
      return noErr;
    }
    const int32_t length = CheckedEventLength(e, end);
    if (length == 0) return kErrRecordBadSize;
    e = EventAfter(e, length);
  }
}

// Null means the walk met a damaged record or ran out of block. A tick later than every event
// gives the end record, so the result may have time 0.
TrackEvent* FindEventAtOrAfter(TrackEvent* list, const uint8_t* blockEnd, int32_t tick) {
  TrackEvent* e = list;
  for (;;) {
    if (!EventHeadInBlock(e, blockEnd)) return nullptr;
    if (e->time == 0 || e->time >= tick) return e;
    const int32_t length = CheckedEventLength(e, blockEnd);
    if (length == 0) return nullptr;
    e = EventAfter(e, length);
  }
}

TrackEvent* FindInsertPosition(TrackEvent* list, const uint8_t* blockEnd, int32_t tick) {
  TrackEvent* e = FindEventAtOrAfter(list, blockEnd, tick);
  // Time 0 marks the end record, so for tick 0 the loop below would take it for an event of equal
  // time and step past it.
  if (tick <= 0) return e;
  // Stepping over equal times puts a new event behind those already at its tick: with events at
  // 100, 100 and 240, tick 100 gives the record at 240.
  while (e != nullptr && e->time == tick) {
    const int32_t length = CheckedEventLength(e, blockEnd);
    if (length == 0) return nullptr;
    e = EventAfter(e, length);
    if (!EventHeadInBlock(e, blockEnd)) return nullptr;
  }
  return e;
}

// Steps backwards by the third byte from the end of the preceding record: a long or sysex marker
// there, or the status byte of a short event. A sysex record also keeps its size in its tail. Null
// means no plausible record fits between the list start and the given address.
TrackEvent* PreviousEventStart(const uint8_t* listStart, uint8_t* after) {
  const int64_t room = after - listStart;
  if (room < kShortEventSize) return nullptr;
  const uint8_t marker = after[-3];
  int64_t length = 0;
  if (marker == kEventLongMarker) {
    length = kLongEventSize;
  } else if (marker == kEventSysexMarker) {
    int32_t size;
    std::memcpy(&size, after - kSysexTailSize, sizeof size);
    length = size >= kSysexMinSize ? size : 0;
  } else if (marker >= 0x90 && marker <= 0xEF) {
    length = kShortEventSize;
  }
  if (length == 0 || length > room) return nullptr;
  return reinterpret_cast<TrackEvent*>(after - length);
}

// The result is the first tick after the event: a note at 480 lasting 120 gives 600, and one with
// duration 0 counts as a single tick, giving 481.
int32_t GetCurrentEventEnd() {
  const TrackEvent* e = gCurrentEvent;
  switch (e->status & 0xF0) {
    case kEventKindNote: {
      const uint16_t d = reinterpret_cast<const NoteEvent*>(e)->duration;
      return e->time + (d == 0 ? 1 : d);
    }
    case kEventKindSubsection:
      return e->time + SubsectionEventLength(e);
    default:
      return e->time + 1;
  }
}

// Unlike GetCurrentEventEnd this yields the last tick covered, so a note at 480 lasting 120 gives
// 599. The result is never below startValue. The walk moves gCurrentEvent and leaves it on the
// last record visited, so a caller that needs it must save it first.
int32_t GetEventsEndTick(Handle list, int32_t startValue) {
  const EventBlock block = EventBlockOf(list);
  int32_t last = startValue;
  if (block.start == nullptr) return last;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (EventHeadInBlock(e, block.end)) {
    gCurrentEvent = e;
    const int32_t t = SplitEventStatus(e);
    if (t == 0) break;
    if (gEventKind == 0) {
      // The list is cut here so that every later walk ends at this record.
      static constexpr auto kBug = PStringLiteral("Internal Database BUG!");
      ReportErrorText(kMsgEventDataDamaged, kBug);
      e->time = 0;
      break;
    }
    int32_t end = t;
    if (gEventKind == kEventKindNote) {
      const uint16_t d = reinterpret_cast<NoteEvent*>(e)->duration;
      if (d > 0) end = t + d - 1;
    } else if (gEventKind == kEventKindSubsection) {
      const int32_t length = SubsectionEventLength(e);
      if (length > 0) end = t + length - 1;
    }
    if (end > last) last = end;
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    e = EventAfter(e, length);
  }
  return last;
}

int32_t GetTrackEventBytes() {
  const Handle list = gCurrentTrack->eventList;
  return list ? TbHandleSize(list) : 0;
}

// Judges by block size alone: no list, or a block no larger than the end record, counts as empty.
bool IsTrackEventListEmpty() { return GetTrackEventBytes() < kEventEndRecordSize + 1; }

void CacheTrackEventBytes(void*) { RecacheCurrentTrackBytes(); }

// The added bytes lie at the end of the block, behind the end record, where InsertEventBytes and
// OpenEventGap expect their spare room. Growth may move the block, so event pointers taken earlier
// must not be used afterwards.
OSErr GrowTrackEvents(int32_t n) {
  const Handle list = gCurrentTrack->eventList;
  if (list == 0) return kErrNilHandle;
  const OSErr status = SetHandleSizeChecked(list, TbHandleSize(list) + n);
  if (status != noErr) {
    ReportOutOfMemory(status);
    return status;
  }
  RecacheCurrentTrackBytes();
  return noErr;
}

// The block must already have been grown by size bytes, as GrowTrackEvents does. With 200 bytes
// grown to 224 and a place at offset 80, the 120 bytes from there move to 104 and the record fills
// the 24 between.
OSErr InsertEventBytes(int32_t tick, const void* record, int32_t size) {
  const Handle list = gCurrentTrack->eventList;
  const EventBlock block = EventBlockOf(list);
  if (block.start == nullptr) return kErrNilHandle;
  // The search must stop where the list ended before the growth, since the spare bytes hold no
  // records.
  uint8_t* oldEnd = block.end - size;
  TrackEvent* at = FindIndexedInsertPosition(list, block.start, oldEnd, tick);
  if (at == nullptr) {
    // Without a valid place the earlier growth is taken back, so the block returns to its former
    // size.
    HandleShrinkBy(list, size);
    RecacheCurrentTrackBytes();
    return kErrRecordBadSize;
  }
  uint8_t* p = Bytes(at);
  std::memmove(p + size, p, size_t(oldEnd - p));
  std::memcpy(p, record, size_t(size));
  gInsertedEventOffset = int32_t(p - block.start);
  NoteEventBytesInserted(list, gInsertedEventOffset, size);
  return noErr;
}

// The tick only chooses the place. The template is copied with the time it already holds, so the
// caller sets that to match. The marker byte is what PreviousEventStart later recognises a long
// event by.
OSErr InsertTemplateEvent(int32_t tick) {
  gEventTemplate.flags &= uint8_t(~kEventWorkMarks);
  gEventTemplate.data[5] = kEventLongMarker;
  return InsertEventBytes(tick, &gEventTemplate, kLongEventSize);
}

namespace {
// Opens `size` bytes at the place for tick (growing with the free-memory
// floor) and copies the record there.
OSErr InsertRecordAt(int32_t tick, const void* record, int32_t size) {
  const Handle list = gCurrentTrack->eventList;
  EventBlock block = EventBlockOf(list);
  if (block.start == nullptr) return kErrNilHandle;
  TrackEvent* at = FindIndexedInsertPosition(list, block.start, block.end, tick);
  if (at == nullptr) return kErrRecordBadSize;
  const int32_t offset = int32_t(Bytes(at) - block.start);
  const OSErr status = HandleInsertBytes(list, offset, size, false);
  if (status != noErr) return status;
  NoteEventBytesInserted(list, offset, size);
  // The insertion may have moved the block, so only the offset is still good and the address is
  // worked out anew.
  block = EventBlockOf(list);
  std::memcpy(block.start + offset, record, size_t(size));
  gInsertedEventOffset = offset;
  RecacheCurrentTrackBytes();
  return noErr;
}
}  // namespace

OSErr InsertTemplateEventAt(int32_t tick) {
  gEventTemplate.flags &= uint8_t(~kEventWorkMarks);
  gEventTemplate.data[5] = kEventLongMarker;
  return InsertRecordAt(tick, &gEventTemplate, kLongEventSize);
}

OSErr InsertShortEvent(int32_t tick, uint8_t kind, uint8_t channel, uint8_t data1, uint8_t data2) {
  // The channel is added to the kind to form the status byte: kind 0x90 with channel 3 gives 0x93.
  const ShortEvent record = {tick, 0, uint8_t(kind + channel), data1, data2};
  if (gCurrentTrack->eventList == 0 && CreateTrackEventList() != noErr) return 1;
  return InsertRecordAt(tick, &record, kShortEventSize);
}

// The last n bytes of the block are overwritten by the move, so they must be spare. The gap keeps
// its old contents until the caller fills it.
void OpenEventGap(uint8_t* address, int32_t n) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || address < block.start || address + n > block.end) return;
  std::memmove(address + n, address, size_t(block.end - n - address));
  ForgetEventListIndex(gCurrentTrack->eventList);
}

// Moves only towards the list start, closing the space between the two addresses. The block keeps
// its size, so old bytes remain behind the moved tail.
void MoveEventTail(uint8_t* from, uint8_t* to) {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || from < block.start || from > block.end || to < block.start ||
      to > from) {
    return;
  }
  std::memmove(to, from, size_t(block.end - from));
  ForgetEventListIndex(gCurrentTrack->eventList);
}

void DeleteCurrentEvent() {
  const EventBlock block = CurrentTrackEventBlock();
  if (block.start == nullptr || gCurrentEvent == nullptr) return;
  uint8_t* p = Bytes(gCurrentEvent);
  // The end record is refused, because without it the list would have no terminator.
  if (p < block.start || p >= block.end || gCurrentEvent->time == 0) return;
  const int32_t length = CheckedEventLength(gCurrentEvent, block.end);
  if (length == 0) return;
  std::memmove(p, p + length, size_t(block.end - p - length));
  NoteEventBytesDeleted(gCurrentTrack->eventList, int32_t(p - block.start), length);
  gEditors.MarkEditorSlotsDirty();
}
