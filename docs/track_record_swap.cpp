// Byte order of track event lists. One pass measures, bounds and converts
// each record, since a long list is read once from memory rather than three
// times; a damaged record sends a second pass back over the prefix already
// converted, so a refused list is left exactly as it came. The field lists
// stay the one description of each kind: the pass runs a short plan of
// their big-endian fields, taken from them once.
#include "docs/track_record_swap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "model/track_event.h"
#include "platform/bytes.h"
#include "platform/record_fields.h"
#include "platform/status.h"

namespace {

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

// The big-endian fields of one record layout as masks of their offsets (bit
// n: a field starting at byte n), one mask per width. A layout with other
// conversions, or with fields the masks cannot hold, keeps the field walk.
struct SwapPlan {
  const RecordLayout* layout = nullptr;
  bool general = false;
  uint32_t words = 0;   // 4-byte fields
  uint32_t halves = 0;  // 2-byte fields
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
      const int32_t offset = field.offset + element * field.stride;
      if (offset >= 32 || (field.width != 2 && field.width != 4)) {
        plan.general = true;
      } else {
        (field.width == 4 ? plan.words : plan.halves) |= 1u << offset;
      }
    }
  }
  return plan;
}

// The kinds whose records all have one size and a plan of masks, and those
// sizes told by the kind alone: every such kind below `split` has the size
// `lower`, every other `upper` (a kind that fits neither keeps the measure).
struct FixedKinds {
  uint32_t kinds = 0;  // bit k: kind k
  unsigned split = 16;
  unsigned lower = 0;
  unsigned upper = 0;
  int32_t longest = 0;
};

struct SwapPlans {
  SwapPlan kinds[16];
  SwapPlan sysexTail;
  FixedKinds fixed;
};

FixedKinds FixedKindsOf(const SwapPlan (&kinds)[16]) {
  FixedKinds fixed;
  for (unsigned kind = 0; kind < 16; ++kind) {
    const auto length = unsigned(kEventSizeTable[kind]);
    if (kind == kEventKindSysex >> 4 || kinds[kind].general || length == 0) continue;
    if (fixed.lower == 0) fixed.lower = length;
    if (length != fixed.lower && fixed.split == 16) {
      fixed.split = kind;
      fixed.upper = length;
    }
    if (length != (kind < fixed.split ? fixed.lower : fixed.upper)) continue;
    fixed.kinds |= 1u << kind;
    fixed.longest = std::max(fixed.longest, int32_t(length));
  }
  return fixed;
}

const SwapPlans& Plans() {
  static const SwapPlans plans = [] {
    SwapPlans made;
    for (int kind = 0; kind < 16; ++kind) made.kinds[kind] = PlanOf(kEventLayouts[kind]);
    made.sysexTail = PlanOf(&kSysexTailLayout);
    made.fixed = FixedKindsOf(made.kinds);
    return made;
  }();
  return plans;
}

void RunMasks(uint8_t* record, uint32_t words, uint32_t halves) {
  for (uint32_t m = words; m != 0; m &= m - 1) SwapField32(record, size_t(__builtin_ctz(m)));
  for (uint32_t m = halves; m != 0; m &= m - 1) SwapField16(record, size_t(__builtin_ctz(m)));
}

void RunPlan(uint8_t* record, const SwapPlan& plan) {
  if (plan.general) return SwapRecordFields(record, *plan.layout);
  RunMasks(record, plan.words, plan.halves);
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

// Converts records of the fixed-size kinds from `at` while the largest of
// them would still fit; stops at any other record or the end record. The
// next record's place depends on this one's size, so the size is told by a
// comparison of the kind rather than read from memory.
int64_t ConvertFixedRun(uint8_t* list, int64_t at, int32_t byteSize, const SwapPlans& plans) {
  const FixedKinds fixed = plans.fixed;
  uint32_t words[16];
  uint32_t halves[16];
  for (int kind = 0; kind < 16; ++kind) {
    words[kind] = plans.kinds[kind].words;
    halves[kind] = plans.kinds[kind].halves;
  }
  const int64_t lastStart = int64_t(byteSize) - fixed.longest;
  while (at <= lastStart) {
    uint8_t* event = list + at;
    if (LoadField<int32_t>(event, 0) == 0) break;
    const unsigned kind = event[offsetof(TrackEvent, status)] >> 4;
    if (((fixed.kinds >> kind) & 1u) == 0) break;
    RunMasks(event, words[kind], halves[kind]);
    // A branch rather than a select: the size is predicted, so the next
    // record's reads need not wait for this one's kind. The empty statement
    // keeps the compiler from turning the branch back into a select.
    if (kind < fixed.split) {
      at += fixed.lower;
      asm volatile("");
    } else {
      at += fixed.upper;
    }
  }
  return at;
}

// One pass: measures each record in source order and converts it. The
// plans are copied first: stores into the list's bytes could otherwise
// alias them, and every record would read its plan again from memory.
WalkResult ConvertWalk(uint8_t* list, int32_t byteSize, uint8_t direction) {
  const SwapPlans plans = Plans();
  WalkResult result;
  int64_t at = 0;
  for (;;) {
    at = ConvertFixedRun(list, at, byteSize, plans);
    if (at >= byteSize) break;
    if (byteSize - at < int64_t(sizeof(int32_t))) {
      result.status = kErrRecordTooShort;
      break;
    }
    if (LoadField<int32_t>(list, static_cast<size_t>(at)) == 0) break;  // the end record
    uint8_t* event = list + at;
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
  const uint8_t back = direction == kFromFile ? kToFile : kFromFile;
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
