// Track loops: the loop record, mapping a play position into the loops,
// and the edits of loops. Every access to a record goes through a view whose
// entry count is bounded by the block, so a record read from a damaged
// document cannot lead a walk out of it.
#include "model/loops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory_helpers.h"
#include "core/user_feedback.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/section_flags.h"
#include "model/event_list_sort.h"
#include "model/iterators.h"
#include "model/resolution.h"
#include "model/section_blocks.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kPitchBendCentre = 8192;

// Callers add in 64 bits and narrow here. The lower bound of 1 matters because tick 0 ends the
// event walks below and a loop start of 0 reads as no loop.
int32_t ClampLoopTick(int64_t tick) { return int32_t(std::clamp<int64_t>(tick, 1, kLastTick)); }

// Gives a byte offset from the block's start, which still holds after the block moves; -1 means
// there is no block or the search found no event.
int32_t EventOffset(Handle list, int32_t tick) {
  EventBlock block = EventBlockOf(list);
  if (block.start == nullptr) return -1;
  TrackEvent* e = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, tick);
  return e == nullptr ? -1 : int32_t(reinterpret_cast<uint8_t*>(e) - block.start);
}

// Fills an entry (zeroed first) and its span.
void FillEntry(LoopEntry* entry, int32_t start, int32_t end, int32_t count) {
  *entry = LoopEntry{};
  entry->start = start;
  entry->end = end;
  entry->count = count;
  ComputeLoopSpan(entry);
}

// Moves the current track's events at or after the tick by amount (never
// before tick 1) and keeps the list sorted.
OSErr ShiftTrackEventsFrom(int32_t tick, int32_t amount) {
  Handle list = gCurrentTrack->eventList;
  EventBlock block = EventBlockOf(list);
  if (block.start == nullptr || amount == 0) return noErr;
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  // An event with time 0 ends the list, as does the end of the block.
  while (EventHeadInBlock(e, block.end) && e->time != 0) {
    int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) return kErrRecordBadSize;
    if (e->time >= tick) e->time = ClampLoopTick(int64_t(e->time) + amount);
    e = EventAfter(e, length);
  }
  // Moving later events further right keeps the order, but a move to the left can carry them past
  // events that lie before the tick.
  return amount < 0 ? SortTrackEvents(list) : noErr;
}

// Copies the events of [from, to) `copies` times right after them, copy k
// moved by k x step ticks, and sorts the list again.
OSErr RepeatEvents(int32_t from, int32_t to, int32_t copies, int32_t step) {
  Handle list = gCurrentTrack->eventList;
  EventBlock block = EventBlockOf(list);
  if (block.start == nullptr) return noErr;
  auto* start = reinterpret_cast<TrackEvent*>(block.start);
  TrackEvent* first = FindEventAtOrAfter(start, block.end, from);
  TrackEvent* after = FindEventAtOrAfter(start, block.end, to);
  if (first == nullptr || after == nullptr) return kErrRecordBadSize;
  // Offsets are taken before the insertion because growing the handle may move the block and leave
  // first and after pointing at the old place.
  int32_t firstOffset = int32_t(reinterpret_cast<uint8_t*>(first) - block.start);
  int32_t insertOffset = int32_t(reinterpret_cast<uint8_t*>(after) - block.start);
  int64_t bytes = insertOffset - firstOffset;
  if (bytes <= 0 || copies < 1) return noErr;
  // The product is formed in 64 bits, so a size that does not fit the handle's 32-bit length is
  // refused before the list is touched.
  if (bytes * copies > INT32_MAX - TbHandleSize(list)) return kErrMemFull;
  OSErr status = HandleInsertBytes(list, insertOffset, int32_t(bytes * copies), false);
  if (status != noErr) return status;
  block = EventBlockOf(list);
  for (int32_t k = 1; k <= copies; ++k) {
    gUserFeedback.AnimateBusyCursor();
    uint8_t* copy = block.start + insertOffset + (k - 1) * bytes;
    std::memcpy(copy, block.start + firstOffset, size_t(bytes));
    auto* e = reinterpret_cast<TrackEvent*>(copy);
    const uint8_t* copyEnd = copy + bytes;
    while (reinterpret_cast<uint8_t*>(e) < copyEnd) {
      int32_t length = CheckedEventLength(e, copyEnd);
      if (length == 0) break;
      // With a step of 480, an event at tick 10 appears again at 490 in copy 1 and at 970 in copy
      // 2.
      e->time = ClampLoopTick(int64_t(e->time) + int64_t(k) * step);
      e = EventAfter(e, length);
    }
  }
  CacheTrackEventBytes(nullptr);
  // The copies sit directly behind their source, yet the events that followed it may have earlier
  // ticks than the later copies, so the byte order is no longer the time order.
  return SortTrackEvents(list);
}

}  // namespace

LoopRecordView ViewLoopRecord(Handle record) {
  LoopRecordView view{nullptr, nullptr, 0, 0};
  if (record == 0) return view;
  int32_t size = 0;
  auto* bytes = static_cast<uint8_t*>(TbHandleDerefSized(record, &size));
  if (bytes == nullptr || size < kLoopRecordHeaderSize) return view;
  view.header = reinterpret_cast<LoopRecordHeader*>(bytes);
  view.entries = reinterpret_cast<LoopEntry*>(bytes + kLoopRecordHeaderSize);
  view.capacity = (size - kLoopRecordHeaderSize) / kLoopEntrySize;
  // A block of 112 bytes holds (112 - 16) / 48 = 2 entries, so a stored count of 9 reads as 2 and
  // a negative one as 0.
  view.count = std::clamp(int32_t(view.header->count), 0, view.capacity);
  return view;
}

void ComputeLoopSpan(LoopEntry* entry) {
  if (entry->count == 0) {
    entry->spanEnd = kEndlessSpan;
    return;
  }
  // A loop from 1 to 481 played 3 times spans 1 + 480 x 3 = 1441. The sum is 64-bit and capped,
  // since a large count would overflow the field.
  int64_t span = int64_t(entry->start) + (int64_t(entry->end) - entry->start) * entry->count;
  entry->spanEnd = int32_t(std::clamp<int64_t>(span, INT32_MIN, kEndlessSpan));
}

// Finds the first entry whose span has not ended before the tick, folds the tick into that loop
// and leaves the run-time fields describing the pass. The record's sorting by start is what lets a
// forward walk find the entry.
int32_t SeekLoopPosition(Track* track, int32_t tick) {
  LoopRecordView view = ViewLoopRecord(track->loopRecord);
  if (view.header == nullptr) return tick;
  int32_t index = 0;
  // A tick at or before the first loop's start keeps entry 0 in force, with pass 0 and the tick
  // unchanged.
  if (view.count > 0 && view.entries[0].start < tick) {
    while (index < view.count && view.entries[index].spanEnd != 0 && view.entries[index].spanEnd < tick) {
      ++index;
    }
  }
  view.header->currentEntry = index;
  // Past the last entry there is no loop: it reads as an entry with start 0.
  LoopEntry* entry = index < view.count ? &view.entries[index] : nullptr;
  int64_t start = entry != nullptr ? entry->start : 0;
  int64_t end = entry != nullptr ? entry->end : 0;
  int64_t result = tick;
  int64_t passStart = start;
  int64_t pass = 0;
  if (entry != nullptr && start < tick && end > start) {
    // For a loop from 1 to 481 and tick 1000, into is 999 % 480 = 39, so the result is tick 40 in
    // pass 2, which began at tick 961. The test for end > start above keeps the division from
    // meeting a zero length.
    int64_t into = (tick - start) % (end - start);
    result = start + into;
    pass = (tick - start) / (end - start);
    passStart = tick - into;
  }
  if (entry != nullptr) {
    entry->pass = int32_t(pass);
    entry->passStart = int32_t(passStart);
  }
  // Without a loop in force the track simply ends where the record says.
  if (start == 0) {
    track->endTick = view.header->trackEnd;
    return int32_t(result);
  }
  if (track->playFlags & kTrackLoops) {
    // The track's end is given in the loop's own ticks. If the record's end falls inside this
    // pass, it is folded like the play position: with the pass starting at 961 and the record
    // ending at 1200, a loop from 1 to 481 stops at 1 + 239 = 240. If the record ends before the
    // pass starts, the tick is returned unfolded and the track's end is left alone.
    int64_t recordEnd = view.header->trackEnd;
    if (recordEnd < passStart) {
      result = tick;
    } else if (end - start > recordEnd - passStart) {
      track->endTick = int32_t(start + (recordEnd - passStart));
    } else {
      track->endTick = int32_t(std::min(end, recordEnd));
    }
    // Entries before the index are already behind the tick, so only the offsets from here on are
    // refreshed.
    for (int32_t i = index; i < view.count; ++i) {
      view.entries[i].startEventOffset = EventOffset(track->eventList, view.entries[i].start);
      view.entries[i].endEventOffset = EventOffset(track->eventList, view.entries[i].end);
    }
  }
  return int32_t(result);
}

int32_t LoopPositionOf(int32_t tick) {
  if (gCurrentTrack->loopRecord != 0) return SeekLoopPosition(gCurrentTrack, tick);
  int32_t end = GetTrackEndTick();
  // The length is end - 1, because ticks start at 1. With an end of 1921, tick 1919 stays as it is
  // and tick 2000 folds to 2000 % 1920 = 80. An end below 2 is caught next, before it could make
  // the divisor zero.
  if (tick < end - 1) return tick;
  if (end < 2) return 0;
  return tick % (end - 1);
}

// Leaves a null play pointer when the track has no events or is of the routed audio kind;
// otherwise the pointer goes to the first event at or after the tick, and the pitch bend starts
// from its centre.
void SetTrackPlayStart(int32_t tick) {
  Track* track = gCurrentTrack;
  track->playStartTick = tick;
  TrackEvent* position = nullptr;
  if (!IsTrackEventListEmpty() && track->kind != kTrackKindRoutedAudio) {
    track->pitchBend = kPitchBendCentre;
    EventBlock block = EventBlockOf(track->eventList);
    position = FindEventAtOrAfter(reinterpret_cast<TrackEvent*>(block.start), block.end, tick);
  }
  StoreRunTimePointer(track->playPointer, position);
}

void PrepareTrackPlayPosition(int32_t* playTick) {
  Track* track = gCurrentTrack;
  track->runTime[1] = 0;
  if (track->playFlags & kTrackNeverAudible) {
    StoreRunTimePointer(track->playPointer, nullptr);
    track->playStartTick = 0;
  } else {
    gAudioFilesHooks.ReleaseIdleAudioData();
    track->trackFlags &= uint8_t(~kTrackRunTimeFlags);
    track->stateFlags &= uint8_t(~kTrackStateSettingBit3);
    // Seeking tick 1 rewinds the record to its first entry and pass, so nothing from an earlier
    // run remains even when the track is not set to loop.
    if (track->loopRecord != 0) SeekLoopPosition(track, 1);
    // The position is handled one tick lower from here on; playPosition adds the tick back at the
    // end.
    int32_t tick = *playTick - 1;
    if (track->playFlags & kTrackLoops) tick = LoopPositionOf(tick);
    if (!IsTrackEventListEmpty() || track->kind != 0) {
      SetTrackPlayStart(tick);
    } else {
      StoreRunTimePointer(track->playPointer, nullptr);
    }
  }
  track->playPosition = track->playStartTick + 1.0;
  // This copy has to follow the branches above, since each of them stores into playPointer.
  std::memcpy(track->playPointer2, track->playPointer, sizeof track->playPointer);
}

// Inserts behind entries with the same start, so the record stays sorted and equal starts keep the
// order in which they were added.
int32_t AddLoopEntry(const LoopParameters* parameters, Track* track) {
  if (track->loopRecord == 0) {
    Handle record = NewHandleChecked(kNewLoopRecordSize);
    if (record == 0) {
      ReportOutOfMemory(gAllocStatus);
      return 1;
    }
    track->loopRecord = record;
  }
  LoopRecordView view = ViewLoopRecord(track->loopRecord);
  if (view.header == nullptr || view.count >= view.capacity) {
    // A new record has room for two entries; after that it grows by one entry at a time.
    int32_t size = kLoopRecordHeaderSize + (view.count + 1) * kLoopEntrySize;
    OSErr status = SetHandleSizeChecked(track->loopRecord, size);
    if (status != noErr) {
      ReportOutOfMemory(status);
      return 1;
    }
    // The resize may have moved the block, so the view is taken again before its pointers are
    // used.
    view = ViewLoopRecord(track->loopRecord);
  }
  int32_t at = 0;
  while (at < view.count && view.entries[at].start <= parameters->start) ++at;
  std::memmove(view.entries + at + 1, view.entries + at, size_t(view.count - at) * kLoopEntrySize);
  // The count goes up before SetLoopEntry is called, which rejects an index at or beyond the
  // count.
  view.header->count = view.count + 1;
  // SetLoopEntry works on the current track, so the given track takes that place for the call.
  Track* current = gCurrentTrack;
  gCurrentTrack = track;
  SetLoopEntry(parameters->end, parameters->start, parameters->count, at, false);
  gCurrentTrack = current;
  return 0;
}

void SetLoopEntry(int32_t end, int32_t start, int32_t count, int32_t entryIndex, bool keepFollowing) {
  Track* track = gCurrentTrack;
  LoopRecordView view = ViewLoopRecord(track->loopRecord);
  if (entryIndex < 0 || entryIndex >= view.count) return;
  // The old entry is copied because FillEntry overwrites it, and the comparison below needs its
  // bounds and span.
  LoopEntry old = view.entries[entryIndex];
  FillEntry(&view.entries[entryIndex], start, end, count);
  int32_t newSpan = view.entries[entryIndex].spanEnd;
  // Following events move only when the count alone changed and both spans are finite. Raising a
  // loop from 1 to 481 from 2 to 3 passes takes the span from 961 to 1441, so events from tick 961
  // on move by 480.
  if (keepFollowing && old.start == start && old.end == end && old.count != count &&
      old.spanEnd != kEndlessSpan && newSpan != kEndlessSpan) {
    ShiftTrackEventsFrom(std::min(int32_t(old.spanEnd), newSpan), newSpan - old.spanEnd);
  }
  track->playFlags |= kTrackLoops;
  UnlockTrackEnd();
  gWindows.InvalidateTracksWindow();
  RecalcTrackEnd(false);
}

void RemoveLoopRecord() {
  DisposeHandleAndClear(&gCurrentTrack->loopRecord);
  // The flag has to go with the record: left set, it would make the track loop over its own
  // length.
  gCurrentTrack->playFlags &= uint8_t(~kTrackLoops);
}

void DeleteLoopsInRange(int32_t rangeStart, int32_t rangeEnd, bool whole) {
  Track* track = gCurrentTrack;
  LoopRecordView view = ViewLoopRecord(track->loopRecord);
  if (view.header == nullptr) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < view.count; ++i) {
    const LoopEntry& entry = view.entries[i];
    // With whole set, starting inside the range is enough; without it the loop must end there too.
    bool inside = entry.start >= rangeStart && entry.start < rangeEnd && (whole || entry.end <= rangeEnd);
    // Kept entries slide down in place. The write index never passes the read index, so no unread
    // entry is overwritten.
    if (!inside) view.entries[kept++] = entry;
  }
  if (kept == 0) {
    RemoveLoopRecord();
  } else {
    view.header->count = kept;
    SetHandleSizeChecked(track->loopRecord, kLoopRecordHeaderSize + kept * kLoopEntrySize);
  }
  RecalcTrackEnd(false);
  gWindows.InvalidateTracksWindow();
  gEditors.MarkEditorSlotsDirty();
}

namespace {

struct TickRange {
  int32_t start;
  int32_t end;
};

int32_t DeleteLoopsOfGroupMember(void* data, Track* /*track*/) {
  auto* range = static_cast<TickRange*>(data);
  DeleteLoopsInRange(range->start, range->end, true);
  return 0;
}

void DeleteLoopsWithGroup(void* data) { ForEachTrackInGroup(DeleteLoopsOfGroupMember, data, 1); }

}  // namespace

void DeleteLoopsOfSelectedTracks(int32_t rangeStart, int32_t rangeEnd) {
  TickRange range{rangeStart, rangeEnd};
  ForEachSelectedTrackInPlace(DeleteLoopsWithGroup, &range);
}

void ForEachLoopEntry(LoopEntryFn fn, void* data) {
  LoopRecordView view = ViewLoopRecord(gCurrentTrack->loopRecord);
  // The view holds plain pointers into the block, so a callback may change the entry it gets but
  // must not resize or free the record.
  for (int32_t i = 0; i < view.count; ++i) {
    if (fn(data, &view.entries[i]) != 0) break;
  }
}

int32_t ScaleLoopEntry(void* factor, LoopEntry* entry) {
  double f = *static_cast<const double*>(factor);
  int32_t start = gSelectionStartTick;
  if (entry->start < start || entry->start >= gSelectionEndTick) return 0;
  // Scaling by 2 around a selection start of 1 takes a loop from 481 to 961 to one from 961 to
  // 1921. Only the start has to lie in the selection; the end may reach beyond it.
  entry->start = ClampLoopTick(int64_t((entry->start - double(start)) * f + start));
  entry->end = ClampLoopTick(int64_t((entry->end - double(start)) * f + start));
  ComputeLoopSpan(entry);
  return 0;
}

void ShiftLoops(int32_t delta) {
  const int64_t s0 = gSelectionStartTick;
  const int64_t t0 = gSelectionEndTick;
  // The loops lying wholly in the deleted range go first, and before the view is taken, because
  // removing them may shrink or free the record.
  if (delta < 0) DeleteLoopsInRange(gSelectionStartTick, gSelectionEndTick, false);
  LoopRecordView view = ViewLoopRecord(gCurrentTrack->loopRecord);
  for (int32_t i = 0; i < view.count; ++i) {
    LoopEntry& entry = view.entries[i];
    int64_t start = entry.start;
    int64_t end = entry.end;
    if (start >= s0) {
      start += delta;
      end += delta;
    } else if (end <= s0) {
      // The loop's own ticks lie before the change but its repeats reach past it, so the count
      // changes instead of the bounds. Deleting 961 to 1441 from a loop of 1 to 481 with 4 passes
      // (span end 1921) gives (1921 - 480 - 1) / 480 = 3. Endless loops keep count 0.
      if (entry.count != 0 && s0 < entry.spanEnd) {
        int64_t moved = delta < 0 ? s0 - std::min<int64_t>(t0, entry.spanEnd) : delta;
        int64_t length = end - start < 2 ? 1 : end - start;
        entry.count = int32_t(std::max<int64_t>((entry.spanEnd + moved - start) / length, 1));
      }
    } else if (delta > 0 || t0 < end) {
      // The range starts inside the loop: the loop takes the inserted time,
      // or loses the deleted time that lies inside it.
      end += delta;
    } else {
      end = s0;  // the deletion takes the loop's tail
    }
    entry.start = ClampLoopTick(start);
    entry.end = ClampLoopTick(end);
    ComputeLoopSpan(&entry);
  }
  // Moving loops to the left can bring them level with or ahead of loops that stayed, and the seek
  // relies on order by start.
  std::stable_sort(view.entries, view.entries + view.count,
                   [](const LoopEntry& a, const LoopEntry& b) { return a.start < b.start; });
}

int32_t MergeLoopRecord(Handle record, const LoopPaste* paste) {
  LoopRecordView source = ViewLoopRecord(record);
  // Copied first: the source may be the current track's own record, which
  // the additions below grow and move.
  std::vector<LoopEntry> entries(source.entries, source.entries + source.count);
  int64_t limit = int64_t(paste->position) + paste->length;
  for (const LoopEntry& entry : entries) {
    // Tick 1 of the source lands on the paste position: pasted at 961, a loop from 1 to 481
    // becomes 961 to 1441.
    int64_t start = int64_t(entry.start) + paste->position - 1;
    int64_t end = std::min<int64_t>(int64_t(entry.end) + paste->position - 1, limit);
    if (start >= limit || end <= start) continue;
    int64_t count = entry.count;
    // An endless loop, or one that overruns the pasted length, is cut to the whole passes that
    // fit, at least one. With the loop at 961 to 1441 and a limit of 2161, that is 1200 / 480 = 2.
    if (count == 0 || start + (end - start) * count > limit) count = std::max<int64_t>((limit - start) / (end - start), 1);
    LoopParameters parameters{ClampLoopTick(start), ClampLoopTick(end), int32_t(count)};
    if (AddLoopEntry(&parameters, gCurrentTrack) != 0) return 1;
  }
  return 0;
}

OSErr UnrollLoops() {
  Track* track = gCurrentTrack;
  if (track->eventList == 0) return noErr;
  if (track->loopRecord != 0) {
    LoopRecordView view = ViewLoopRecord(track->loopRecord);
    std::vector<LoopEntry> entries(view.entries, view.entries + view.count);
    for (const LoopEntry& entry : entries) {
      int32_t length = entry.end - entry.start;
      if (length <= 0) continue;
      // The first pass already exists as events, so a count of 3 needs two copies; an endless loop
      // gets one.
      OSErr status = RepeatEvents(entry.start, entry.end, std::max(entry.count - 1, 1), length);
      if (status != noErr) return status;
    }
    RemoveLoopRecord();
  } else if (track->playFlags & kTrackLoops) {
    int32_t end = GetTrackEndTick();
    int32_t length = end - 1;
    int32_t sectionLength = gCurrentSection != nullptr ? gCurrentSection->sectionLength : 0;
    if (length >= 1) {
      // The track repeats over its own length until the section is filled: a section length of
      // 7681 and a track end of 1921 give 7680 / 1920 - 1 = 3 copies after the original.
      int32_t copies = std::max((sectionLength - 1) / length - 1, 1);
      OSErr status = RepeatEvents(1, end, copies, length);
      if (status != noErr) return status;
    }
    // The repeats are now real events, so the track must no longer fold its play position.
    track->playFlags &= uint8_t(~kTrackLoops);
  }
  RecalcTrackEnd(false);
  return noErr;
}
