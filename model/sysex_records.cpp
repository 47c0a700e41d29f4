/*
 * Builds system exclusive records for a track's event list and rewrites stored ones in place. A
 * record is a head, the message bytes without their start byte, a pad byte when their count is
 * odd, and a tail that repeats the total size. Each writer places the bytes and then has
 * CloseSysexRecord set the sizes, pad and tail, so these agree. InsertSysexEvent goes from a
 * complete message to an inserted event, while DropStoredSysexStarts brings records that still
 * hold the start byte into the same form.
 */
#include "model/sysex_records.h"

#include <cstring>
#include <vector>

#include "core/user_feedback.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/track_event.h"
#include "platform/memory.h"

namespace {

constexpr char kSysexName[] = "SysEx";

// The size fields, the pad byte and the tail of the record at `at` around
// its message bytes; the rest of the head is left as it is.
void CloseSysexRecord(uint8_t* at, int32_t messageBytes) {
  const int32_t total = SysexRecordSize(messageBytes);
  SysexMessageHead head;
  std::memcpy(&head, at, sizeof head);
  head.totalSize = total;
  head.messageLength = uint32_t(messageBytes);
  std::memcpy(at, &head, sizeof head);
  if (messageBytes & 1) at[sizeof head + size_t(messageBytes)] = 0;
  const SysexEventTail tail = {total, 0, kEventSysexMarker, {0, 0}};
  std::memcpy(at + total - kSysexTailSize, &tail, sizeof tail);
}

}  // namespace

// The pad makes 5 and 6 message bytes take equal room; messageLength in the head tells them apart.
int32_t SysexRecordSize(int32_t messageBytes) {
  return int32_t(sizeof(SysexMessageHead)) + messageBytes + (messageBytes & 1) + kSysexTailSize;
}

// Time, status and name must already be in the head, since only the sizes are renewed. The room at
// `at` must cover SysexRecordSize(messageBytes).
void WriteSysExBytes(uint8_t* at, const uint8_t* message, int32_t messageBytes) {
  std::memmove(at + sizeof(SysexMessageHead), message, size_t(messageBytes));
  CloseSysexRecord(at, messageBytes);
}

void WriteSysexRecord(uint8_t* at, int32_t tick, const uint8_t* message, int32_t messageBytes) {
  // The bytes go first: they may lie where the head goes.
  std::memmove(at + sizeof(SysexMessageHead), message, size_t(messageBytes));
  SysexMessageHead head = {};
  head.time = tick;
  head.status = kEventKindSysex;
  // The name is length-prefixed: sizeof counts the closing zero, so 6 - 1 gives 5.
  head.name[0] = uint8_t(sizeof kSysexName - 1);
  std::memcpy(head.name + 1, kSysexName, sizeof kSysexName - 1);
  std::memcpy(at, &head, sizeof head);
  CloseSysexRecord(at, messageBytes);
}

// Returns how many bytes the events shrank by; the block itself is not resized, so that is left to
// the caller.
int32_t DropStoredSysexStarts(uint8_t* start, uint8_t* end) {
  int32_t shrunk = 0;
  uint8_t* at = start;
  while (at != nullptr && EventHeadInBlock(reinterpret_cast<TrackEvent*>(at), end)) {
    auto* e = reinterpret_cast<TrackEvent*>(at);
    if (e->time == 0) break;
    const int32_t length = CheckedEventLength(e, end);
    // A length of 0 would keep the walk on the same event for ever.
    if (length == 0) break;
    if ((e->status & 0xF0) != kEventKindSysex) {
      at += length;
      continue;
    }
    SysexMessageHead head;
    std::memcpy(&head, at, sizeof head);
    uint8_t* body = at + sizeof head;
    const uint32_t room = uint32_t(length - int32_t(sizeof head) - kSysexTailSize);
    if (head.messageLength == 0 || head.messageLength > room || body[0] != kSysexStart) {
      at += length;
      continue;
    }
    const int32_t count = int32_t(head.messageLength) - 1;
    std::memmove(body, body + 1, size_t(count));
    CloseSysexRecord(at, count);
    // The pad decides whether room is gained: going from 6 bytes to 5 saves nothing, from 7 to 6
    // saves 2.
    const int32_t size = SysexRecordSize(count);
    std::memmove(at + size, at + length, size_t(end - (at + length)));
    // The end moves down too, or the walk would read the stale bytes left behind the moved events.
    end -= length - size;
    shrunk += length - size;
    at += size;
  }
  return shrunk;
}

// Returns the new event's offset, or -1 on failure. The message handle is not freed.
int32_t InsertSysexEvent(Handle message, int32_t tick) {
  gUserFeedback.AdvanceBusyCursor();
  const int32_t size = message != 0 ? TbHandleSize(message) : 0;
  if (size < 2) return -1;
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(message));
  if (bytes[0] != kSysexStart || bytes[size - 1] != kSysexEnd) return -1;
  if (CreateTrackEventList() != noErr) return -1;
  // Only the start byte is dropped: a 4-byte message stores 3 bytes, its end byte included.
  const int32_t messageBytes = size - 1;
  std::vector<uint8_t> record(size_t(SysexRecordSize(messageBytes)));
  WriteSysexRecord(record.data(), tick, bytes + 1, messageBytes);
  const auto recordSize = int32_t(record.size());
  if (GrowTrackEvents(recordSize) != noErr) return -1;
  if (InsertEventBytes(tick, record.data(), recordSize) != noErr) return -1;
  return gInsertedEventOffset;
}
