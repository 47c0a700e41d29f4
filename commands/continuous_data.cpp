#include "commands/continuous_data.h"

#include <algorithm>
#include <cmath>

#include "commands/event_walk.h"
#include "commands/track_walks.h"
#include "core/arithmetic.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "model/iterators.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"

namespace {

constexpr int32_t kBendCentre = 8192;
constexpr int32_t kBendHighest = 16383;
constexpr int32_t kDataHighest = 127;
constexpr int32_t kDataBits = 7;
constexpr int32_t kDataMask = 0x7F;
constexpr int32_t kChannelMask = 0x0F;
// A ramp steps every half sixteenth, a pitch-bend ramp four times as often.
constexpr int32_t kRampStepsPerQuarter = 8;
constexpr int32_t kBendStepsPerRampStep = 4;
constexpr double kPercentOf = 0.01;
constexpr double kHalf = 0.5;

// The stream one run changes.
int32_t gType = kContinuousController;
int32_t gNumber = 0;
const ContinuousChange* gChange = nullptr;
int32_t gMode = kContinuousSet;

uint8_t KindOf(int32_t type) {
  switch (type) {
    case kContinuousPressure: return kEventKindChannelPressure;
    case kContinuousPitchBend: return kEventKindPitchBend;
    default: return kEventKindController;
  }
}

// gCurrentEvent (split) belongs to the stream.
bool IsStreamEvent() {
  if (gEventKind != KindOf(gType)) return false;
  return gType != kContinuousController || reinterpret_cast<const ShortEvent*>(gCurrentEvent)->data1 == gNumber;
}

// A stream event's value: a controller's or the pressure's data byte, a
// bend in cents; written back clamped to what the event can hold.
int32_t ReadContinuousValue(const ShortEvent* e) {
  switch (gType) {
    case kContinuousPressure: return e->data1;
    case kContinuousPitchBend: return BendCents(e->data2 << kDataBits | e->data1, gChange->bendRange);
    default: return e->data2;
  }
}

void WriteContinuousValue(ShortEvent* e, int32_t value) {
  switch (gType) {
    case kContinuousPressure:
      e->data1 = uint8_t(std::clamp(value, 0, kDataHighest));
      break;
    case kContinuousPitchBend: {
      const int32_t v = BendValue(value, gChange->bendRange);
      e->data1 = uint8_t(v & kDataMask);
      e->data2 = uint8_t(v >> kDataBits);
      break;
    }
    default:
      e->data2 = uint8_t(std::clamp(value, 0, kDataHighest));
      break;
  }
}

// A new event of the stream at the tick; false when it could not be put.
bool PutValue(int32_t tick, int32_t value) {
  ShortEvent e{tick, 0, KindOf(gType), uint8_t(gNumber), 0};
  WriteContinuousValue(&e, value);
  const uint8_t channel = uint8_t(gCurrentTrack->channel & kChannelMask);
  return InsertShortEvent(tick, KindOf(gType), channel, e.data1, e.data2) == noErr;
}

// The stream's value in effect before the tick (the last event before it),
// or `none`.
int32_t ValueBefore(int32_t tick, int32_t none, bool atOrBefore) {
  int32_t value = none;
  const EventBlock block = CurrentTrackEventBlock();
  for (auto* e = reinterpret_cast<TrackEvent*>(block.start); e != nullptr && EventHeadInBlock(e, block.end);) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    gCurrentEvent = e;
    const int32_t t = SplitEventStatus(e);
    if (t == 0 || t > tick || (!atOrBefore && t == tick)) break;
    if (IsStreamEvent()) value = ReadContinuousValue(reinterpret_cast<const ShortEvent*>(e));
    e = EventAfter(e, length);
  }
  return value;
}

void WriteContinuousRamp() {
  const int32_t start = gSelectionStartTick;
  const int32_t end = gSelectionEndTick;
  if (gMode == kContinuousSet) {
    PutValue(start, gChange->setValue);
    return;
  }
  int32_t step = gDocClocksPerQuarter / kRampStepsPerQuarter;
  if (gType == kContinuousPitchBend) step /= kBendStepsPerRampStep;
  step = std::max(step, 1);
  // Below 0 stands for the value in effect at the start, except for pitch
  // bend, whose cents go below 0 themselves.
  const bool fromValueInEffect = gChange->from < 0 && gType != kContinuousPitchBend;
  const int32_t from = fromValueInEffect ? ValueBefore(start, kDataHighest, false) : gChange->from;
  const int32_t span = std::max(end - start, 1);
  bool first = true;
  int32_t previous = 0;
  for (int64_t p = start;; p += step) {
    const int32_t at = int32_t(std::min<int64_t>(p, end));
    const int32_t v = from + MulDivRounded(at - start, gChange->to - from, span);
    if (first || v != previous) {
      if (!PutValue(std::min(at, end - 1), v)) return;
    }
    first = false;
    previous = v;
    if (p >= end) return;
  }
}

// The change on the current track's stream (the per-track step).
void ApplyContinuousData(void*) {
  if (gCurrentTrack->eventList == 0) return;
  SortTrackEvents(gCurrentTrack->eventList);
  const int32_t start = gSelectionStartTick;
  const int32_t end = gSelectionEndTick;
  if (gMode == kContinuousAdd || gMode == kContinuousPercent) {
    const EventBlock block = CurrentTrackEventBlock();
    for (auto* e = reinterpret_cast<TrackEvent*>(block.start); e != nullptr && EventHeadInBlock(e, block.end);) {
      const int32_t length = CheckedEventLength(e, block.end);
      if (length == 0) break;
      gCurrentEvent = e;
      const int32_t t = SplitEventStatus(e);
      if (t == 0 || t >= end) break;
      if (t >= start && IsStreamEvent()) {
        auto* event = reinterpret_cast<ShortEvent*>(e);
        const int32_t v = ReadContinuousValue(event);
        WriteContinuousValue(event, gMode == kContinuousAdd
                              ? v + gChange->addValue
                              : int32_t(std::trunc(v * double(gChange->percent) * kPercentOf + kHalf)));
      }
      e = EventAfter(e, length);
    }
    RecalcTrackEnd(true);
    return;
  }
  // A pitch bend with no event before starts from the centre.
  constexpr int32_t kNone = INT32_MIN;
  const int32_t last = ValueBefore(end, gType == kContinuousPitchBend ? 0 : kNone, true);
  RemoveEventsWhere(start, end, IsStreamEvent);
  WriteContinuousRamp();
  if (last != kNone && end > start) PutValue(end, last);
  ExtendTrackEnd(end);
}

}  // namespace

int32_t BendCents(int32_t value14, int32_t range) {
  return int32_t(int64_t(int16_t(value14)) * range / kBendCentre) - range;
}

int32_t BendValue(int32_t cents, int32_t range) {
  if (range == 0) return kBendCentre;
  return int32_t(std::clamp<int64_t>((int64_t(cents) + range) * kBendCentre / range, 0, kBendHighest));
}

void ChangeContinuousData(const ContinuousChange& change, int32_t mode, int32_t type, int32_t number) {
  gChange = &change;
  gMode = mode;
  gType = type;
  gNumber = number;
  ApplyContinuousData(nullptr);
  gChange = nullptr;
}

void RunContinuousChange(const ContinuousChange& change, int32_t mode, int32_t type, int32_t number) {
  if (RunUndoable(type == kContinuousPitchBend ? SetUndoKindPitchBend : SetUndoKindContinuous) == 0) return;
  gChange = &change;
  gMode = mode;
  gType = type;
  gNumber = number;
  // The clock keeps off each track while its events are added.
  ForEachSelectedTrackWithEventsUnderEdit(ApplyContinuousData, nullptr);
  gChange = nullptr;
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(true);
}

void RunPitchBendChange(const ContinuousChange& change, int32_t mode) {
  RunContinuousChange(change, mode, kContinuousPitchBend, 0);
}
