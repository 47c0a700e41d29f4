// Record sizes of the event list and the globals of an event walk.
#include "model/track_event.h"

#include <algorithm>
#include <cstring>

#include "model/resolution.h"
#include "model/section.h"

// Reads sizes and packed fields out of event records, and holds the globals that a walk over a
// list shares. The sizes come from this table by kind, except for SysEx records, which carry their
// own.
const uint8_t kEventSizeTable[16] = {0, 14, 14, 14, 0, 14, 14, 14, 14, 14, 8, 8, 8, 8, 8, 8};

TrackEvent* gCurrentEvent = nullptr;
uint8_t gEventKind = 0;
uint8_t gEventChannel = 0;
EventTemplate gEventTemplate = {};
int32_t gInsertedEventOffset = 0;

namespace {
uint8_t KindIndex(const TrackEvent* e) { return uint8_t(e->status >> 4); }
}  // namespace

// Tests no bounds and gives 0 for kind 0, on which a walk would stand still; CheckedEventLength is
// the form for lists that may be damaged.
int32_t GetEventLength(const TrackEvent* e) {
  if (KindIndex(e) == (kEventKindSysex >> 4)) {
    return reinterpret_cast<const SysexEventHead*>(e)->totalSize;
  }
  return kEventSizeTable[KindIndex(e)];
}

int32_t SplitEventStatus(const TrackEvent* e) {
  gEventKind = uint8_t(e->status & 0xF0);
  gEventChannel = uint8_t(e->status & 0x0F);
  return e->time;
}

int32_t SubsectionEventLength(const TrackEvent* e) {
  const auto* s = reinterpret_cast<const SubsectionEvent*>(e);
  return int32_t(uint32_t(s->lengthHigh) << 16 | s->lengthLow);
}

void SetSubsectionEventLength(SubsectionEvent* record, int32_t length) {
  const int32_t kept = std::clamp(length, 1, kLongestSubsectionLength);
  // The 24 bits are split over two fields: 0x012345 becomes low 0x2345 and high 0x01.
  record->lengthLow = uint16_t(kept & 0xFFFF);
  record->lengthHigh = uint8_t(kept >> 16);
  record->marker = kEventLongMarker;
}

int32_t SubsectionBarOffset(const SubsectionEvent* record, const Section* sub) {
  const int64_t bars = SubsectionEventBarOffset(record);
  const int64_t beats = sub->defaultBeatsPerBar ? sub->defaultBeatsPerBar : 1;
  const int64_t clocks = sub->defaultClocksPerBeat ? sub->defaultClocksPerBeat : 1;
  // Multiplied in 64 bits before the limit applies: 2 bars of 4 beats of 960 clocks give 7680.
  return int32_t(std::min<int64_t>(bars * beats * clocks, kLastTick));
}
