// Event lists from arbitrary bytes. The first byte picks the mode:
// - raw (bit 0 set): the rest becomes the event block as it is; the walks
//   must stay inside it, the sort must refuse a damaged list with a status
//   and leave it untouched, and an insert must either refuse it the same way
//   or (when its place lies before the damage) keep every other byte;
// - edits (bit 0 clear): the rest is read as records for a list that is
//   sorted, then as a sequence of inserts, deletes and sorts. After every
//   step the list must be valid, sorted by time, stepped back by its
//   markers the same way it is stepped forward, and the track's cached
//   size must equal the block size.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_reader.h"
#include "fuzz/fuzz_target.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "model/track_event.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A track record of its own, made current through a one-track section.
void MakeCurrentTrack() {
  static const Handle section = [] {
    TbLayerInit(0x47);
    const Handle h = NewOneTrackSection();
    TbHandleLock(h);
    return h;
  }();
  SetCurrentSection(section);
  SetCurrentTrackIndex(0);
}

// Offsets of the records, walking forward; false when the list is not valid.
bool ForwardOffsets(Handle list, std::vector<int32_t>* offsets, int32_t* endOffset) {
  const EventBlock block = EventBlockOf(list);
  if (CheckEventList(block.start, block.end, endOffset) != noErr) return false;
  offsets->clear();
  for (int32_t at = 0; at < *endOffset;) {
    offsets->push_back(at);
    at += GetEventLength(reinterpret_cast<TrackEvent*>(block.start + at));
  }
  return true;
}

// Raw lists may hold records whose markers do not step back (0xF0, or a
// 14-byte record without its marker): only edit-mode lists are walked back.
void CheckInvariants(Handle list, bool backward) {
  std::vector<int32_t> offsets;
  int32_t endOffset = 0;
  Check(ForwardOffsets(list, &offsets, &endOffset));
  Check(gCurrentTrack->eventBytes == TbHandleSize(list));
  const EventBlock block = EventBlockOf(list);
  int32_t previous = INT32_MIN;
  for (int32_t at : offsets) {
    const int32_t t = reinterpret_cast<TrackEvent*>(block.start + at)->time;
    Check(t >= previous);
    previous = t;
  }
  if (!backward) return;
  uint8_t* after = block.start + endOffset;
  for (size_t i = offsets.size(); i-- > 0;) {
    TrackEvent* e = PreviousEventStart(block.start, after);
    Check(e != nullptr && reinterpret_cast<uint8_t*>(e) == block.start + offsets[i]);
    after = reinterpret_cast<uint8_t*>(e);
  }
}

// Appends one valid record chosen by the reader (kinds with a marker that
// steps back: notes, subsections, SysEx, and 8-byte kinds 0xA0..0xE0).
void AppendRecord(FuzzReader& r, std::vector<uint8_t>* bytes) {
  const uint8_t choice = r.Byte();
  const int32_t time = 1 + (r.Word() & 0x3FF);
  std::vector<uint8_t> rec;
  switch (choice % 4) {
    case 0: {
      NoteEvent e = {time, 0, uint8_t(0x90 | (choice >> 4)), r.Byte(), 100, 64, 0, 0, kEventLongMarker, r.Word()};
      rec.assign(reinterpret_cast<uint8_t*>(&e), reinterpret_cast<uint8_t*>(&e) + sizeof e);
      break;
    }
    case 1: {
      SubsectionEvent e = {time, 0, kEventKindSubsection, 0, 0, 0, 0, kEventLongMarker, r.Word()};
      rec.assign(reinterpret_cast<uint8_t*>(&e), reinterpret_cast<uint8_t*>(&e) + sizeof e);
      break;
    }
    case 2: {
      const int32_t total = kSysexMinSize + (r.Byte() & 0x1F);
      rec.assign(size_t(total), 0x7E);
      SysexEventHead head = {time, 0, kEventKindSysex, total};
      std::memcpy(rec.data(), &head, sizeof head);
      std::memcpy(rec.data() + total - kSysexTailSize, &total, 4);
      rec[size_t(total - 3)] = kEventSysexMarker;
      break;
    }
    default: {
      ShortEvent e = {time, 0, uint8_t(0xA0 + ((choice >> 2) % 5) * 0x10), r.Byte(), r.Byte()};
      rec.assign(reinterpret_cast<uint8_t*>(&e), reinterpret_cast<uint8_t*>(&e) + sizeof e);
      break;
    }
  }
  bytes->insert(bytes->end(), rec.begin(), rec.end());
}

Handle Attach(const std::vector<uint8_t>& bytes) {
  Handle h = 0;
  TbHandleFromBytes(bytes.data(), &h, int32_t(bytes.size()));
  gCurrentTrack->eventList = h;
  gCurrentTrack->eventBytes = h ? TbHandleSize(h) : 0;
  return h;
}

void RawMode(FuzzReader& r) {
  std::vector<uint8_t> bytes(r.data + r.at, r.data + r.size);
  if (bytes.empty()) return;
  const Handle list = Attach(bytes);
  if (list == 0) return;
  const EventBlock block = EventBlockOf(list);
  const bool valid = CheckEventList(block.start, block.end, nullptr) == noErr;
  FindInsertPosition(reinterpret_cast<TrackEvent*>(block.start), block.end, 0x200);
  for (uint8_t* after = block.start; after <= block.end; after += 1 + (after - block.start) % 7) {
    PreviousEventStart(block.start, after);
  }
  const OSErr sorted = SortTrackEvents(list);
  if (!valid) {
    // Blocks of one end record's size or less are never sorted.
    Check(sorted == (bytes.size() <= size_t(kEventEndRecordSize) ? noErr : kErrRecordBadSize));
    Check(TbHandleSize(list) == int32_t(bytes.size()));
    Check(std::memcmp(TbHandleDeref(list), bytes.data(), bytes.size()) == 0);
  }
  const OSErr inserted = InsertShortEvent(0x100, 0xB0, 1, 2, 3);
  if (valid) {
    Check(sorted == noErr || sorted == kErrMemFull);
    Check(inserted == noErr || inserted == kErrMemFull);
    if (sorted == noErr && inserted == noErr) CheckInvariants(list, false);
  } else if (inserted == noErr) {
    // The place was found before the walk reached the damage: the record
    // went in there and every other byte is kept.
    const EventBlock block = EventBlockOf(list);
    Check(block.end - block.start == int32_t(bytes.size()) + kShortEventSize);
    const size_t at = size_t(gInsertedEventOffset);
    Check(std::memcmp(block.start, bytes.data(), at) == 0);
    Check(std::memcmp(block.start + at + kShortEventSize, bytes.data() + at, bytes.size() - at) == 0);
  } else {
    Check(inserted == kErrRecordBadSize || inserted == kErrMemFull);
    Check(TbHandleSize(list) == int32_t(bytes.size()));
    Check(std::memcmp(TbHandleDeref(list), bytes.data(), bytes.size()) == 0);
  }
  TbHandleDispose(list);
  gCurrentTrack->eventList = 0;
}

void EditMode(FuzzReader& r) {
  std::vector<uint8_t> bytes;
  const int32_t count = r.Byte() % 40;
  for (int32_t i = 0; i < count; ++i) AppendRecord(r, &bytes);
  bytes.insert(bytes.end(), kEventEndRecordSize, 0);
  const Handle list = Attach(bytes);
  if (list == 0) return;
  Check(SortTrackEvents(list) == noErr);
  CheckInvariants(list, true);
  while (r.More()) {
    const uint8_t op = r.Byte();
    const int32_t tick = 1 + (r.Word() & 0x3FF);
    switch (op % 5) {
      case 0:
        if (InsertShortEvent(tick, 0xB0, op >> 4, 7, 64) == noErr) {
          const EventBlock block = EventBlockOf(list);
          auto* e = reinterpret_cast<TrackEvent*>(block.start + gInsertedEventOffset);
          Check(e->time == tick);
          // Inserted after every record already at the tick.
          TrackEvent* next = EventAfter(e, kShortEventSize);
          Check(next->time == 0 || next->time > tick);
        }
        break;
      case 1:
        gEventTemplate = {tick, 0x0F, 0x90, {60, 90, 64, 0, 0, 0, 0, 0}};
        InsertTemplateEventAt(tick);
        break;
      case 2: {
        std::vector<uint8_t> rec;
        AppendRecord(r, &rec);
        const int32_t size = int32_t(rec.size());
        std::memcpy(rec.data(), &tick, 4);
        if (GrowTrackEvents(size) == noErr) Check(InsertEventBytes(tick, rec.data(), size) == noErr);
        break;
      }
      case 3: {
        std::vector<int32_t> offsets;
        int32_t endOffset = 0;
        Check(ForwardOffsets(list, &offsets, &endOffset));
        if (offsets.empty()) break;
        gCurrentEvent = reinterpret_cast<TrackEvent*>(EventBlockOf(list).start + offsets[tick % offsets.size()]);
        DeleteCurrentEvent();
        break;
      }
      default:
        Check(SortTrackEvents(list) == noErr);
        break;
    }
    CheckInvariants(list, true);
  }
  TbHandleDispose(list);
  gCurrentTrack->eventList = 0;
}

}  // namespace

KESTEL_FUZZ_TARGET(event_list_fuzz) {
  MakeCurrentTrack();
  FuzzReader r{data, size};
  if (r.Byte() & 1) {
    RawMode(r);
  } else {
    EditMode(r);
  }
  return 0;
}
