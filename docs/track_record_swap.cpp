// Byte order of track event lists. The list is walked twice: first only to
// prove that every record lies inside the data, then to convert, so a damaged
// list is refused without a half-converted prefix.
#include "docs/track_record_swap.h"

#include <cstddef>
#include <cstdint>

#include "model/track_event.h"
#include "platform/bytes.h"
#include "platform/status.h"

namespace {

constexpr uint8_t kFromFile = 0;
// A SysEx record: size at 6, data length at 10, the data from 30 (padded to
// even), then the size again.
constexpr size_t kSysexSizeOffset = 6;
constexpr size_t kSysexDataLengthOffset = 10;
constexpr int64_t kSysexDataOffset = 30;
constexpr size_t kSubsectionReferenceOffset = 6;
constexpr size_t kSubsectionLengthOffset = 12;
constexpr size_t kNoteDurationOffset = 12;

uint32_t SourceField32(const uint8_t* data, size_t offset, uint8_t direction) {
  uint32_t v = LoadField<uint32_t>(data, offset);
  return direction == kFromFile ? Swap32(v) : v;
}

// The offset of the SysEx record's trailing size, read in source order.
int64_t SysexTrailerOffset(const uint8_t* event, uint8_t direction) {
  int64_t dataLength = SourceField32(event, kSysexDataLengthOffset, direction);
  return kSysexDataOffset + ((dataLength + 1) & ~int64_t{1});
}

// Size of the record at `event` (not the end record) with `remaining` bytes
// of data from it, fields read in source order; 0 with *err set when damaged.
int32_t MeasureEvent(const uint8_t* event, int64_t remaining, uint8_t direction, OSErr* err) {
  if (remaining < int64_t(sizeof(TrackEvent))) {
    *err = kErrRecordTooShort;
    return 0;
  }
  uint8_t kind = event[offsetof(TrackEvent, status)] >> 4;
  int64_t length = kEventSizeTable[kind];
  if (kind == (kEventKindSysex >> 4)) {
    if (remaining < int64_t(kSysexDataLengthOffset + 4)) {
      *err = kErrRecordTooShort;
      return 0;
    }
    length = SourceField32(event, kSysexSizeOffset, direction);
    if (length < SysexTrailerOffset(event, direction) + 4) {
      *err = kErrRecordBadSize;
      return 0;
    }
  }
  if (length == 0) {
    *err = kErrRecordBadSize;
    return 0;
  }
  if (length > remaining) {
    *err = kErrRecordTooShort;
    return 0;
  }
  return static_cast<int32_t>(length);
}

void ConvertEvent(uint8_t* event, uint8_t direction) {
  uint8_t kind = event[offsetof(TrackEvent, status)] & 0xF0;
  if (kind == kEventKindSysex) {
    // The trailer's place depends on the data length: take it before the
    // length field changes order.
    auto trailer = static_cast<size_t>(SysexTrailerOffset(event, direction));
    SwapField32(event, kSysexSizeOffset);
    SwapField32(event, kSysexDataLengthOffset);
    SwapField32(event, trailer);
  } else if (kind == kEventKindSubsection) {
    SwapField16(event, kSubsectionReferenceOffset);
    SwapField16(event, kSubsectionLengthOffset);
  } else if (kind == kEventKindNote) {
    SwapField16(event, kNoteDurationOffset);
  }
  SwapField32(event, offsetof(TrackEvent, time));
}

// One pass over the list; converts only when asked to.
OSErr WalkEventList(uint8_t* list, int32_t byteSize, uint8_t direction, bool convert) {
  int64_t at = 0;
  while (at < byteSize) {
    if (byteSize - at < int64_t(sizeof(int32_t))) return kErrRecordTooShort;
    if (LoadField<int32_t>(list, static_cast<size_t>(at)) == 0) break;  // the end record
    OSErr err = noErr;
    int32_t length = MeasureEvent(list + at, byteSize - at, direction, &err);
    if (err != noErr) return err;
    if (convert) ConvertEvent(list + at, direction);
    at += length;
  }
  return noErr;
}

}  // namespace

OSErr SwapEventList(void* list, int32_t byteSize, uint8_t direction, int16_t /*version*/) {
  auto* bytes = static_cast<uint8_t*>(list);
  if (byteSize <= 0) return noErr;
  OSErr err = WalkEventList(bytes, byteSize, direction, false);
  if (err != noErr) return err;
  return WalkEventList(bytes, byteSize, direction, true);
}
