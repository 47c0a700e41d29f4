// Byte order of track event lists. One pass measures, bounds and converts
// each record, since a long list is read once from memory rather than three
// times; a damaged record sends a second pass back over the prefix already
// converted, so a refused list is left exactly as it came. The field lists
// stay the one description of each kind: the pass runs a short plan of
// their big-endian fields, taken from them once.
#include "docs/track_record_swap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The big-endian fields of one record layout, as offsets and widths; a
// layout with other conversions (or too many fields) keeps the field walk.
struct SwapPlan {
  static constexpr int kMaxFields = 4;
  const RecordLayout* layout = nullptr;
  bool general = false;
  int count = 0;
  uint16_t offsets[kMaxFields] = {};
  uint8_t widths[kMaxFields] = {};
  int32_t fixedLength = 0;  // the size of every record of the kind; 0 for SysEx and kind 0
};

SwapPlan PlanOf(const RecordLayout* layout) {
  SwapPlan plan;
  plan.layout = layout;
  if (layout == nullptr) return plan;
  for (int32_t i = 0; i < layout->fieldCount; ++i) {
    const RecordField& field = layout->fields[i];
    if (field.order == FileOrder::kZero) plan.general = true;
    if (field.order != FileOrder::kBigEndian) continue;
    for (int32_t element = 0; element < field.count; ++element) {
      if (plan.count == SwapPlan::kMaxFields || (field.width != 2 && field.width != 4)) {
        plan.general = true;
        continue;
      }
      plan.offsets[plan.count] = uint16_t(field.offset + element * field.stride);
      plan.widths[plan.count] = uint8_t(field.width);
      ++plan.count;
    }
  }
  return plan;
}

struct SwapPlans {
  SwapPlan kinds[16];
  SwapPlan sysexTail;
};

const SwapPlans& Plans() {
  static const SwapPlans plans = [] {
    SwapPlans made;
    for (int kind = 0; kind < 16; ++kind) {
      made.kinds[kind] = PlanOf(kEventLayouts[kind]);
      if (kind != kEventKindSysex >> 4) made.kinds[kind].fixedLength = kEventSizeTable[kind];
    }
    made.sysexTail = PlanOf(&kSysexTailLayout);
    return made;
  }();
  return plans;
}

void RunPlan(uint8_t* record, const SwapPlan& plan) {
  if (plan.general) return SwapRecordFields(record, *plan.layout);
  for (int i = 0; i < plan.count; ++i) {
    if (plan.widths[i] == 4) {
      SwapField32(record, plan.offsets[i]);
    } else {
      SwapField16(record, plan.offsets[i]);
    }
  }
}

void ConvertEvent(uint8_t* event, uint8_t direction, const SwapPlans& plans) {
  const uint8_t kind = event[offsetof(TrackEvent, status)] >> 4;
  if (kind == kEventKindSysex >> 4) {
    // The tail's place depends on the message length: take it before the
    // length field changes order.
    const auto tail = static_cast<size_t>(SysexTrailerOffset(event, direction));
    RunPlan(event + tail, plans.sysexTail);
  }
  RunPlan(event, plans.kinds[kind]);
}

// How a walk ended: on success `walked` is the offset of the end record (or
// the size when none came); on refusal, the bytes of the whole records it
// converted before the damage.
struct WalkResult {
  OSErr status = noErr;
  int32_t walked = 0;
};

// Converts a record of a fixed-size kind whose plan needs no field walk,
// when it lies inside the data; its size, or 0 for any other record.
int32_t ConvertFixedRecord(uint8_t* event, int64_t remaining, const SwapPlans& plans) {
  if (remaining < int64_t(sizeof(TrackEvent))) return 0;
  const SwapPlan& plan = plans.kinds[event[offsetof(TrackEvent, status)] >> 4];
  if (plan.fixedLength == 0 || plan.general || plan.fixedLength > remaining) return 0;
  RunPlan(event, plan);
  return plan.fixedLength;
}

// One pass: measures each record in source order and converts it.
WalkResult ConvertWalk(uint8_t* list, int32_t byteSize, uint8_t direction) {
  const SwapPlans& plans = Plans();
  WalkResult result;
  int64_t at = 0;
  while (at < byteSize) {
    if (byteSize - at < int64_t(sizeof(int32_t))) {
      result.status = kErrRecordTooShort;
      break;
    }
    if (LoadField<int32_t>(list, static_cast<size_t>(at)) == 0) break;  // the end record
    uint8_t* event = list + at;
    const int32_t fixed = ConvertFixedRecord(event, byteSize - at, plans);
    if (fixed != 0) {
      at += fixed;
      continue;
    }
    const int32_t length = MeasureEvent(event, byteSize - at, direction, &result.status);
    if (result.status != noErr) break;
    ConvertEvent(event, direction, plans);
    at += length;
  }
  result.walked = int32_t(at);
  return result;
}

// Converts the first `bytes` bytes back after a refused walk: they hold
// whole records already in the other order.
void UndoConversion(uint8_t* list, int32_t bytes, uint8_t direction) {
  const SwapPlans& plans = Plans();
  const uint8_t back = direction == kFromFile ? 1 : kFromFile;
  int64_t at = 0;
  while (at < bytes) {
    uint8_t* event = list + at;
    OSErr ignored = noErr;
    const int32_t length = MeasureEvent(event, bytes - at, back, &ignored);
    ConvertEvent(event, back, plans);
    at += length;
  }
}

OSErr ConvertWhole(uint8_t* list, int32_t byteSize, uint8_t direction, int32_t* endOffset) {
  if (endOffset) *endOffset = byteSize > 0 ? byteSize : 0;
  if (byteSize <= 0) return noErr;
  const WalkResult result = ConvertWalk(list, byteSize, direction);
  if (result.status != noErr) {
    UndoConversion(list, result.walked, direction);
    return result.status;
  }
  if (endOffset) *endOffset = result.walked;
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
  return ConvertWhole(static_cast<uint8_t*>(list), byteSize, direction, nullptr);
}

OSErr ConvertEventListFromFile(void* list, int32_t byteSize, int16_t /*version*/, int32_t* endOffset) {
  return ConvertWhole(static_cast<uint8_t*>(list), byteSize, kFromFile, endOffset);
}
