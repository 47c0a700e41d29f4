// A track's event list: TrackEvent records sorted by time (equal times keep
// their insertion order) and closed by a 14-byte end record of time 0. The
// list lives in one relocatable block whose size the track caches (Track 22).
// Every walk here is bounded by the block: a damaged record (kind 0 with a
// non-zero time, a SysEx size below the minimum or past the block, a missing
// end record) stops the walk and is reported as kErrRecordBadSize instead of
// being stepped over.
#pragma once
#include <cstdint>

#include "model/track_event.h"
#include "platform/types.h"

// The extent of an event block while it is locked or dereferenced.
struct EventBlock {
  uint8_t* start;
  uint8_t* end;
};
// The current track's event block (start null when the track has none).
EventBlock CurrentTrackEventBlock();
EventBlock EventBlockOf(Handle list);
// A walk over a block's records in order: the record at *at, with *at moved
// past it; null at the end record, past the block or at a damaged record
// (a block with no start has none).
inline TrackEvent* StepBlockEvent(const EventBlock& block, uint8_t** at) {
  if (*at == nullptr || *at >= block.end) return nullptr;
  auto* event = reinterpret_cast<TrackEvent*>(*at);
  if (!EventHeadInBlock(event, block.end) || event->time == 0) return nullptr;
  const int32_t length = CheckedEventLength(event, block.end);
  if (length <= 0) return nullptr;
  *at += length;
  return event;
}

// Checks a whole list: 0 when every record up to the end record lies in the
// block and has a valid kind; kErrRecordBadSize otherwise. *endOffset (when
// given) receives the offset of the end record.
OSErr CheckEventList(const uint8_t* start, const uint8_t* end, int32_t* endOffset);

// The first record whose time is at least tick (signed), or the end record;
// null when the walk met a damaged record.
TrackEvent* FindEventAtOrAfter(TrackEvent* list, const uint8_t* blockEnd, int32_t tick);
// FindEventAtOrAfter, then past every record at tick (tick > 0): where a new
// record for that tick goes.
TrackEvent* FindInsertPosition(TrackEvent* list, const uint8_t* blockEnd, int32_t tick);
// The start of the record that ends at `after`, by its marker byte; null when
// the marker is unknown or the record would start before listStart.
TrackEvent* PreviousEventStart(const uint8_t* listStart, uint8_t* after);

// The tick after gCurrentEvent.
int32_t GetCurrentEventEnd();
// The largest of startValue and every record's last tick. A record of kind 0
// before the end is reported ("Internal Database BUG!") and the list is cut
// there; a record past the block also ends the walk there.
int32_t GetEventsEndTick(Handle list, int32_t startValue);

int32_t GetTrackEventBytes();
bool IsTrackEventListEmpty();
void CacheTrackEventBytes(void* data);  // per-track callback

OSErr CreateTrackEventList();
// Leaves the current track's list with its end record only.
OSErr ClearCurrentTrackEvents();
OSErr GrowTrackEvents(int32_t n);
// The current track's block has already grown by size bytes: opens the gap
// at the place for tick with one move and copies the record in, its offset
// going to gInsertedEventOffset. On a damaged list the growth is taken back
// and kErrRecordBadSize returned.
OSErr InsertEventBytes(int32_t tick, const void* record, int32_t size);
OSErr InsertTemplateEvent(int32_t tick);
OSErr InsertTemplateEventAt(int32_t tick);
OSErr InsertShortEvent(int32_t tick, uint8_t kind, uint8_t channel, uint8_t data1, uint8_t data2);
OSErr InsertSubsectionEvent(int32_t referenceIndex, int32_t startTick, int32_t endTick,
                            int32_t value);
void OpenEventGap(uint8_t* address, int32_t n);
void MoveEventTail(uint8_t* from, uint8_t* to);
void DeleteCurrentEvent();
void PrepareTrackForPlay();
