// Byte order of track event lists. The list is walked twice: first only to
// prove that every record lies inside the data, then to convert, so a damaged
// list is refused without a half-converted prefix.
#include "docs/track_record_swap.h"

#include <cstddef>
#include <cstdint>

#include "model/track_event.h"
#include "platform/bytes.h"
#include "platform/record_fields.h"
#include "platform/status.h"

namespace {

constexpr uint8_t kFromFile = 0;

constexpr RecordField kNoteEventFields[] = {
    RECORD_FIELD(NoteEvent, time, kBigEndian),
    RECORD_FIELD(NoteEvent, flags, kBytes),
    RECORD_FIELD(NoteEvent, status, kBytes),
    RECORD_FIELD(NoteEvent, pitch, kBytes),
    RECORD_FIELD(NoteEvent, velocity, kBytes),
    RECORD_FIELD(NoteEvent, releaseVelocity, kBytes),
    RECORD_FIELD(NoteEvent, extra9, kBytes),
    RECORD_FIELD(NoteEvent, extra10, kBytes),
    RECORD_FIELD(NoteEvent, marker, kBytes),
    RECORD_FIELD(NoteEvent, duration, kBigEndian),
};
constexpr RecordField kShortEventFields[] = {
    RECORD_FIELD(ShortEvent, time, kBigEndian),
    RECORD_FIELD(ShortEvent, flags, kBytes),
    RECORD_FIELD(ShortEvent, status, kBytes),
    RECORD_FIELD(ShortEvent, data1, kBytes),
    RECORD_FIELD(ShortEvent, data2, kBytes),
};
constexpr RecordField kLongEventFields[] = {
    RECORD_FIELD(EventTemplate, time, kBigEndian),
    RECORD_FIELD(EventTemplate, flags, kBytes),
    RECORD_FIELD(EventTemplate, status, kBytes),
    RECORD_FIELD(EventTemplate, data, kBytes),
};
constexpr RecordField kSubsectionEventFields[] = {
    RECORD_FIELD(SubsectionEvent, time, kBigEndian),
    RECORD_FIELD(SubsectionEvent, flags, kBytes),
    RECORD_FIELD(SubsectionEvent, status, kBytes),
    RECORD_FIELD(SubsectionEvent, referenceWord, kBigEndian),
    RECORD_FIELD(SubsectionEvent, valueLow, kBytes),
    RECORD_FIELD(SubsectionEvent, lengthHigh, kBytes),
    RECORD_FIELD(SubsectionEvent, valueHigh, kBytes),
    RECORD_FIELD(SubsectionEvent, marker, kBytes),
    RECORD_FIELD(SubsectionEvent, lengthLow, kBigEndian),
};
constexpr RecordField kSysexHeadFields[] = {
    RECORD_FIELD(SysexMessageHead, time, kBigEndian),
    RECORD_FIELD(SysexMessageHead, flags, kBytes),
    RECORD_FIELD(SysexMessageHead, status, kBytes),
    RECORD_FIELD(SysexMessageHead, totalSize, kBigEndian),
    RECORD_FIELD(SysexMessageHead, messageLength, kBigEndian),
    RECORD_FIELD(SysexMessageHead, name, kBytes),
};
constexpr RecordField kSysexTailFields[] = {
    RECORD_FIELD(SysexEventTail, totalSize, kBigEndian),
    RECORD_FIELD(SysexEventTail, reserved4, kBytes),
    RECORD_FIELD(SysexEventTail, marker, kBytes),
    RECORD_FIELD(SysexEventTail, reserved6, kBytes),
};

constexpr RecordLayout kNoteEventLayout = LayoutOf(kNoteEventFields, sizeof(NoteEvent));
constexpr RecordLayout kShortEventLayout = LayoutOf(kShortEventFields, sizeof(ShortEvent));
constexpr RecordLayout kLongEventLayout = LayoutOf(kLongEventFields, sizeof(EventTemplate));
constexpr RecordLayout kSubsectionEventLayout = LayoutOf(kSubsectionEventFields, sizeof(SubsectionEvent));
constexpr RecordLayout kSysexHeadLayout = LayoutOf(kSysexHeadFields, sizeof(SysexMessageHead));

constexpr size_t kSysexSizeOffset = offsetof(SysexMessageHead, totalSize);
constexpr size_t kSysexLengthOffset = offsetof(SysexMessageHead, messageLength);

uint32_t SourceField32(const uint8_t* data, size_t offset, uint8_t direction) {
  uint32_t v = LoadField<uint32_t>(data, offset);
  return direction == kFromFile ? Swap32(v) : v;
}

// The offset of the SysEx record's tail, read in source order.
int64_t SysexTrailerOffset(const uint8_t* event, uint8_t direction) {
  int64_t dataLength = SourceField32(event, kSysexLengthOffset, direction);
  return int64_t(sizeof(SysexMessageHead)) + ((dataLength + 1) & ~int64_t{1});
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
    if (remaining < int64_t(kSysexLengthOffset + sizeof(SysexMessageHead::messageLength))) {
      *err = kErrRecordTooShort;
      return 0;
    }
    length = SourceField32(event, kSysexSizeOffset, direction);
    if (length < SysexTrailerOffset(event, direction) + int64_t(sizeof(SysexEventTail::totalSize))) {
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
  const uint8_t kind = event[offsetof(TrackEvent, status)] >> 4;
  if (kind == kEventKindSysex >> 4) {
    // The tail's place depends on the message length: take it before the
    // length field changes order.
    const auto tail = static_cast<size_t>(SysexTrailerOffset(event, direction));
    SwapRecordFields(event + tail, kSysexTailLayout);
  }
  SwapRecordFields(event, *kEventLayouts[kind]);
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

const RecordLayout* const kEventLayouts[16] = {
    nullptr,           &kLongEventLayout,  &kLongEventLayout,  &kLongEventLayout,
    &kSysexHeadLayout, &kSubsectionEventLayout, &kLongEventLayout,  &kLongEventLayout,
    &kLongEventLayout, &kNoteEventLayout,  &kShortEventLayout, &kShortEventLayout,
    &kShortEventLayout, &kShortEventLayout, &kShortEventLayout, &kShortEventLayout};
const RecordLayout kSysexTailLayout = LayoutOf(kSysexTailFields, sizeof(SysexEventTail));

OSErr SwapEventList(void* list, int32_t byteSize, uint8_t direction, int16_t /*version*/) {
  auto* bytes = static_cast<uint8_t*>(list);
  if (byteSize <= 0) return noErr;
  OSErr err = WalkEventList(bytes, byteSize, direction, false);
  if (err != noErr) return err;
  return WalkEventList(bytes, byteSize, direction, true);
}
