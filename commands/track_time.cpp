#include "commands/track_time.h"

#include <algorithm>

#include "commands/event_walk.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/event_list_index.h"
#include "model/event_list_sort.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/track_end.h"
#include "model/track_event.h"

void InsertTimeInTrack(int32_t start, int32_t length) {
  if (gCurrentTrack->eventList == 0 || length <= 0) return;
  const int32_t oldEnd = GetTrackEndTick();
  int32_t endOffset = 0;
  {
    const EventBlock block = CurrentTrackEventBlock();
    if (CheckEventList(block.start, block.end, &endOffset) != noErr) return;
  }
  // Tails of split notes go behind the end record's old place: the walk
  // stops there, so it never moves them twice.
  for (int32_t offset = 0; offset < endOffset;) {
    const EventBlock block = CurrentTrackEventBlock();
    auto* e = reinterpret_cast<TrackEvent*>(block.start + offset);
    const int32_t size = GetEventLength(e);
    const bool marked = (e->flags & kEventWorkMarks) != 0;
    if (e->time >= start) {
      if (!marked) e->time += length;
    } else if ((e->status & 0xF0) == kEventKindNote) {
      auto* note = reinterpret_cast<NoteEvent*>(e);
      const int32_t noteEnd = e->time + note->duration;
      if (noteEnd > start) {
        NoteEvent tail = *note;
        tail.time = start + length;
        SetNoteDuration(&tail, noteEnd - start);
        note->duration = uint16_t(start - e->time);
        if (AppendEventRecord(&tail, kLongEventSize) != noErr) break;
      }
    }
    offset += size;
  }
  ForgetEventListIndex(gCurrentTrack->eventList);
  SortTrackEvents(gCurrentTrack->eventList);
  if (oldEnd >= start) {
    gCurrentTrack->trackFlags &= uint8_t(~kTrackFlagEndLocked);
    SetTrackEndRoundedToBar(oldEnd + length, false);
  }
}

void ClearTrackRange(int32_t shift) {
  const ClearRangeContext context{0, shift};
  ClearEventRange(&context);
  gCurrentTrack->trackFlags &= uint8_t(~kTrackFlagEndLocked);
  RecalcTrackEnd(true);
}
