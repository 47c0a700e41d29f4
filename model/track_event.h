// The TrackEvent record of a track's event list: a 32-bit tick, a flags byte,
// a status byte (kind in the high nibble, channel in the low one) and data.
// Sizes come from one 16-entry table by kind; SysEx records carry their own
// size. A list ends with a 14-byte record whose time is 0. The byte three
// places before each record's end (1, 2 or the status) lets walks step back.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

constexpr int32_t kEventEndRecordSize = 14;
constexpr int32_t kLongEventSize = 14;
constexpr int32_t kShortEventSize = 8;
// A SysEx record: head (time, flags, status, size) + message + 8-byte tail.
constexpr int32_t kSysexHeadSize = 10;
constexpr int32_t kSysexTailSize = 8;
constexpr int32_t kSysexMinSize = kSysexHeadSize + kSysexTailSize;

// Kinds (high nibble of the status).
constexpr uint8_t kEventKindSysex = 0x40;
constexpr uint8_t kEventKindSubsection = 0x50;
constexpr uint8_t kEventKindNote = 0x90;
constexpr uint8_t kEventKindPolyPressure = 0xA0;
constexpr uint8_t kEventKindController = 0xB0;
constexpr uint8_t kEventKindProgram = 0xC0;
constexpr uint8_t kEventKindChannelPressure = 0xD0;
constexpr uint8_t kEventKindPitchBend = 0xE0;

// Flags byte.
constexpr uint8_t kEventSelected = 0x01;
constexpr uint8_t kEventMarked = 0x02;
constexpr uint8_t kEventWorkMarks = 0x0C;

// Markers three bytes before a record's end.
constexpr uint8_t kEventLongMarker = 1;
constexpr uint8_t kEventSysexMarker = 2;

// Record size by kind nibble; 0 (kind 0) is invalid, SysEx (4) is variable.
extern const uint8_t kEventSizeTable[16];

#pragma pack(push, 1)
struct TrackEvent {  // the head every record shares
  int32_t time;
  uint8_t flags;
  uint8_t status;
};
struct NoteEvent {
  int32_t time;
  uint8_t flags;
  uint8_t status;
  uint8_t pitch;
  uint8_t velocity;
  uint8_t releaseVelocity;
  uint8_t extra9;
  uint8_t extra10;
  uint8_t marker;  // 1
  uint16_t duration;
};
struct ShortEvent {
  int32_t time;
  uint8_t flags;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
};
struct SysexEventHead {
  int32_t time;
  uint8_t flags;
  uint8_t status;
  int32_t totalSize;
};
// A subsection record's reference word is the reference index times this.
constexpr int32_t kSubsectionReferenceScale = 4;
struct SubsectionEvent {
  int32_t time;
  uint8_t flags;
  uint8_t status;
  uint16_t referenceWord;  // reference index x 4
  uint8_t valueLow;
  uint8_t lengthHigh;      // bits 16-23 of the length
  uint8_t valueHigh;
  uint8_t marker;          // 1
  uint16_t lengthLow;
};
// A SysEx record as documents store it and the senders read it: the head,
// the message length and a name, then the message (padded to an even
// length) and the tail, which repeats the size and carries the marker.
struct SysexMessageHead {
  int32_t time;
  uint8_t flags;
  uint8_t status;
  int32_t totalSize;
  uint32_t messageLength;
  uint8_t name[16];
};
struct SysexEventTail {
  int32_t totalSize;
  uint8_t reserved4;
  uint8_t marker;  // 2
  uint8_t reserved6[2];
};
// The 14-byte record the inserters copy from.
struct EventTemplate {
  int32_t time;
  uint8_t flags;
  uint8_t status;
  uint8_t data[8];
};
#pragma pack(pop)

// The release velocity of a note made without one.
constexpr uint8_t kDefaultReleaseVelocity = 64;
// The MIDI pitches, 0..127.
constexpr int32_t kPitchCount = 128;
// A note record's duration is 16 bits: no note lasts longer.
constexpr int32_t kLongestNoteDuration = 0xFFFF;
// A duration kept within what a note record holds, at least 1.
inline int32_t ClampNoteDuration(int64_t clocks) {
  return int32_t(clocks < 1 ? 1 : clocks > kLongestNoteDuration ? kLongestNoteDuration : clocks);
}
inline NoteEvent* AsNote(TrackEvent* e) { return reinterpret_cast<NoteEvent*>(e); }
static_assert(sizeof(TrackEvent) == 6);
static_assert(sizeof(NoteEvent) == kLongEventSize);
static_assert(sizeof(ShortEvent) == kShortEventSize);
static_assert(sizeof(SysexEventHead) == kSysexHeadSize);
static_assert(offsetof(SysexMessageHead, totalSize) == offsetof(SysexEventHead, totalSize));
static_assert(sizeof(SysexMessageHead) == 30);
static_assert(sizeof(SysexEventTail) == kSysexTailSize);
static_assert(sizeof(SubsectionEvent) == kLongEventSize);
static_assert(sizeof(EventTemplate) == kLongEventSize);

// Globals of a walk.
extern TrackEvent* gCurrentEvent;
extern uint8_t gEventKind;     // high nibble of the status, as 0x00..0xF0
extern uint8_t gEventChannel;  // low nibble
extern EventTemplate gEventTemplate;
extern int32_t gInsertedEventOffset;

// The record size from the table; for SysEx the size stored at offset 6.
int32_t GetEventLength(const TrackEvent* e);
// Sets gEventKind and gEventChannel; returns the time (0 at the end record).
int32_t SplitEventStatus(const TrackEvent* e);
// 24-bit length of a subsection record.
int32_t SubsectionEventLength(const TrackEvent* e);
// The longest a subsection record holds.
constexpr int32_t kLongestSubsectionLength = 0xFFFFFF;
// Stores the length, kept within 1..kLongestSubsectionLength, and the
// record's marker byte.
void SetSubsectionEventLength(SubsectionEvent* record, int32_t length);
// The record's 16-bit offset in bars into the subsection.
inline int32_t SubsectionEventBarOffset(const SubsectionEvent* record) {
  return record->valueLow | (record->valueHigh << 8);
}
struct Section;
// The tick offset of a SubSection event's start bar in the subsection's own
// meter (beats and clocks read as 1 when 0), at most the last tick: the
// subsection plays from its tick 1 + this offset at the event's tick.
int32_t SubsectionBarOffset(const SubsectionEvent* record, const Section* sub);

// Bounded stepping. A record head (6 bytes) is readable when it lies inside
// the block. CheckedEventLength gives the size of the record at e (not the
// end record) when it lies wholly inside [e, blockEnd); 0 when the record is
// damaged: kind 0, a SysEx size below the minimum, or a size past the block.
// Both are inline: the clock's tick steps through every due event with them.
inline bool EventHeadInBlock(const TrackEvent* e, const uint8_t* blockEnd) {
  const auto* p = reinterpret_cast<const uint8_t*>(e);
  return p < blockEnd && blockEnd - p >= int32_t(sizeof(TrackEvent));
}
inline int32_t CheckedEventLength(const TrackEvent* e, const uint8_t* blockEnd) {
  if (!EventHeadInBlock(e, blockEnd)) return 0;
  const int64_t room = blockEnd - reinterpret_cast<const uint8_t*>(e);
  const uint8_t kind = e->status & 0xF0;
  int64_t length;
  if (kind == kEventKindSysex) {
    if (room < kSysexHeadSize) return 0;
    length = reinterpret_cast<const SysexEventHead*>(e)->totalSize;
    if (length < kSysexMinSize) return 0;
  } else {
    length = kEventSizeTable[kind >> 4];
    if (length == 0) return 0;
  }
  return length <= room ? int32_t(length) : 0;
}
inline TrackEvent* EventAfter(TrackEvent* e, int32_t length) {
  return reinterpret_cast<TrackEvent*>(reinterpret_cast<uint8_t*>(e) + length);
}
