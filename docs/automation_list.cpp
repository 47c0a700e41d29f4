// The automation list's search and insertion, shared by the editors, the
// mixer's recording and the engine's start-up.
#include "docs/automation_list.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/memory_helpers.h"
#include "docs/file_layer.h"
#include "platform/memory.h"
#include "platform/status.h"

// Keeps automation events as fixed-size records in one relocatable block, in time order and closed
// by a terminator. Insertion finds its place by binary search and opens a gap there; the other
// edits walk the records below the scan limit and rewrite them in place. Record pointers lead
// straight into the block, so they go stale once an insertion or a cut resizes it. The search
// relies on sorted times: after a shift that can reorder events, the list must be sorted before it
// is searched again.
AutomationEvent* SearchTimeIndex(Handle list, int64_t position) {
  int32_t size = 0;
  auto* events = static_cast<AutomationEvent*>(TbHandleDerefSized(list, &size));
  if (events == nullptr) return nullptr;
  const int64_t count = size / kAutomationEventSize;
  if (position < 0) return events;
  if (position > int64_t(UINT32_MAX)) return events + count;
  // Lower bound: every record below `low` is earlier, none from `high` on is.
  int64_t low = 0, high = count;
  while (low < high) {
    const int64_t middle = low + (high - low) / 2;
    if (int64_t(events[middle].time) < position) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return events + low;
}

OSErr NewAutomationSlot(Handle* list, AutomationEvent** record, int32_t* offset) {
  if (*list == 0) {
    Handle made = NewHandleChecked(kAutomationEventSize);
    if (made == 0) return gAllocStatus != noErr ? gAllocStatus : kErrMemFull;
    static_cast<AutomationEvent*>(TbHandleDeref(made))->time = kAutomationEnd;
    *list = made;
  }
  if (record == nullptr) return noErr;
  // The last whole record counts as the terminator by its place, whatever its time says. With 48
  // bytes it sits at 32: offsets 0, 16 and 32 are accepted, while 48 would open a slot behind it.
  // A block shorter than one record gives a negative value and is refused.
  const int32_t terminatorAt = TbHandleSize(*list) - kAutomationEventSize;
  int32_t at = *offset < 0 ? terminatorAt : *offset;
  if (terminatorAt < 0 || at > terminatorAt || at % kAutomationEventSize != 0) return kErrParam;
  // Growing the block may move it, so the record's address is taken from the handle again
  // afterwards.
  if (OSErr status = InsertZeroedBytes(*list, at, kAutomationEventSize); status != noErr) return status;
  *record = reinterpret_cast<AutomationEvent*>(static_cast<uint8_t*>(TbHandleDeref(*list)) + at);
  *offset = at + kAutomationEventSize;
  return noErr;
}

// Time, value and flags play no part. An unknown kind matches nothing, not even its own, so such
// events pile up instead of replacing one another.
bool AutomationEventsMatch(const AutomationEvent& a, const AutomationEvent& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case kAutomationTerminatorKind:
    case kAutomationVolume:
    case kAutomationPan: return true;
    case kAutomationEffect:
      return a.index == b.index && AutomationEffectPosition(a) == AutomationEffectPosition(b);
    case kAutomationSendVolume:
    case kAutomationSendPan: return a.index == b.index;
    default: return false;
  }
}

// The event must not be a reference into this list: opening the slot shifts records, and may move
// the block, before the event is read.
OSErr InsertAutomationEvent(Handle* list, const AutomationEvent& event, int16_t mode) {
  int32_t offset = -1;
  if (*list != 0) {
    auto* first = static_cast<AutomationEvent*>(TbHandleDeref(*list));
    const int32_t count = TbHandleSize(*list) / kAutomationEventSize;
    AutomationEvent* at = SearchTimeIndex(*list, event.time);
    int32_t i = at != nullptr ? int32_t(at - first) : count;
    // The search lands on the first record of the wanted time, so this walks just the run of equal
    // times. Without a match, i ends behind that run, which puts the new event after its equals.
    for (; i < count && first[i].time == event.time && first[i].time < kAutomationScanLimit; ++i) {
      if (!AutomationEventsMatch(first[i], event)) continue;
      if (mode == kAutomationKeepExisting) return kErrUserCanceled;
      first[i] = event;
      return noErr;
    }
    // Never past the terminator, whatever time the event carries.
    offset = std::min(i, count - 1) * kAutomationEventSize;
  }
  // A missing list still has offset -1 here, which makes the slot call create it and insert before
  // the new terminator.
  AutomationEvent* record = nullptr;
  const OSErr status = NewAutomationSlot(list, &record, &offset);
  if (status != noErr) return status;
  *record = event;
  return noErr;
}

OSErr AddAutomationPoint(Handle* list, uint16_t volume, int64_t time, uint16_t pan, uint8_t kind, uint16_t index) {
  const AutomationEvent event{uint32_t(time & 0xFFFFFFFF), 0.0f, volume, pan, kind, 0, index};
  return InsertAutomationEvent(list, event, kAutomationOverwrite);
}

namespace {

// The records of a list before its terminator (or the first time at the
// scan limit).
struct EventSpan {
  AutomationEvent* first = nullptr;
  int32_t count = 0;
};
// The count is bounded by the block's size too, so a list without a terminator is not overrun.
EventSpan EventsOf(Handle list) {
  int32_t size = 0;
  auto* events = static_cast<AutomationEvent*>(TbHandleDerefSized(list, &size));
  EventSpan span{events, 0};
  const int32_t records = events != nullptr ? size / kAutomationEventSize : 0;
  while (span.count < records && events[span.count].time < kAutomationScanLimit) ++span.count;
  return span;
}

}  // namespace

// Walks backwards from the first record at or after the time, so an event exactly at that time is
// not considered. With events at 0, 100 and 200 and time 100, just the one at 0 is tested.
const AutomationEvent* FindLastEffectValueBefore(Handle list, uint32_t effect, uint16_t index, int64_t time,
                                                 float* value) {
  const EventSpan span = EventsOf(list);
  if (span.first == nullptr || TbHandleSize(list) < kAutomationEventSize) return nullptr;
  const AutomationEvent* at = SearchTimeIndex(list, time);
  // The list's first event counts like any other: an event at the very
  // start sets the value in force after it.
  for (const AutomationEvent* e = at; e > span.first;) {
    --e;
    if (e->kind == kAutomationEffect && e->index == index && AutomationEffectPosition(*e) == effect) {
      *value = e->value;
      return e;
    }
  }
  return span.first;
}

void RescaleAutomationTimes(Handle list, double oldRate, double newRate) {
  // Written as negated comparisons so that NaN is turned away along with zero and negative rates.
  if (!(oldRate > 0.0) || !(newRate > 0.0)) return;
  const EventSpan span = EventsOf(list);
  // From 96000 to 48000 the factor is 0.5 and time 1001 becomes 500. Rounding down can merge
  // neighbouring times but cannot swap them, so no sort is needed.
  const double factor = newRate / oldRate;
  for (int32_t i = 0; i < span.count; ++i) {
    const double scaled = std::floor(double(span.first[i].time) * factor);
    span.first[i].time = uint32_t(std::min(scaled, double(kAutomationScanLimit)));
  }
}

namespace {

// Takes out the events of [start, end) that `taken` accepts; the terminator
// and everything past the scan limit stay.
template <typename Taken>
void CutAutomationRangeWhere(Handle list, int64_t start, int64_t end, Taken taken) {
  int32_t size = 0;
  auto* events = static_cast<AutomationEvent*>(TbHandleDerefSized(list, &size));
  if (events == nullptr) return;
  const int32_t records = size / kAutomationEventSize;
  // Kept records slide down over the cut ones. The write position never passes the read position,
  // so no record is overwritten before it has been examined.
  int32_t kept = 0;
  for (int32_t i = 0; i < records; ++i) {
    const AutomationEvent& e = events[i];
    // The scan limit test is what protects the terminator: the mask filter accepts its kind, and a
    // range end may lie beyond its time.
    const bool cut = e.time < kAutomationScanLimit && int64_t(e.time) >= start && int64_t(e.time) < end && taken(e);
    if (!cut) events[kept++] = e;
  }
  if (kept != records) TbHandleResize(list, kept * kAutomationEventSize);
}

}  // namespace

void CutAutomationRange(Handle list, int64_t start, int64_t end, const AutomationEvent& key) {
  CutAutomationRangeWhere(list, start, end, [&](const AutomationEvent& e) { return AutomationEventsMatch(e, key); });
}

void CutAutomationRange(Handle list, int64_t start, int64_t end, uint32_t mask, const AutomationEvent* reference) {
  CutAutomationRangeWhere(list, start, end,
                          [&](const AutomationEvent& e) { return MatchesAutomationFilter(e, mask, reference); });
}

void CloseAutomationRange(Handle list, int64_t start, int64_t end) {
  const EventSpan span = EventsOf(list);
  if (span.first == nullptr || end <= start) return;
  const int32_t records = TbHandleSize(list) / kAutomationEventSize;
  AutomationEvent* events = span.first;
  int32_t kept = 0;
  for (int32_t i = 0; i < records; ++i) {
    AutomationEvent e = events[i];
    // Closing 100 to 150 drops an event at 120 and moves one at 150 to 100 and one at 200 to 150.
    // Records from the scan limit on are copied unchanged, so the terminator keeps its time.
    if (i < span.count) {
      if (int64_t(e.time) >= start && int64_t(e.time) < end) continue;
      if (int64_t(e.time) >= end) e.time = uint32_t(int64_t(e.time) - (end - start));
    }
    events[kept++] = e;
  }
  if (kept != records) TbHandleResize(list, kept * kAutomationEventSize);
}

void ShiftAutomationFrom(Handle list, int64_t from, int64_t to) {
  const EventSpan span = EventsOf(list);
  const int64_t delta = to - from;
  for (int32_t i = 0; i < span.count; ++i) {
    AutomationEvent& e = span.first[i];
    if (int64_t(e.time) < from) continue;
    // A time at the scan limit would end every later walk there and hide the events behind it, so
    // the highest result is one below.
    e.time = uint32_t(std::clamp<int64_t>(int64_t(e.time) + delta, 0, kAutomationScanLimit - 1));
  }
}

void SortAutomationList(Handle list) {
  const EventSpan span = EventsOf(list);
  if (span.first == nullptr) return;
  // Only records ahead of the first time at the scan limit are sorted, so appended events must
  // already lie before the terminator.
  std::stable_sort(span.first, span.first + span.count,
                   [](const AutomationEvent& a, const AutomationEvent& b) { return a.time < b.time; });
}

int32_t gLaneController = 0;

bool MatchesAutomationFilter(const AutomationEvent& event, uint32_t mask, const AutomationEvent* reference) {
  if (event.kind == kAutomationTerminatorKind) return true;
  // Shifting a 32-bit one by 32 or more is undefined, so larger kinds are refused before the mask
  // is tested.
  if (event.kind >= 32 || (mask & (1u << event.kind)) == 0) return false;
  if ((mask & kAutomationFilterLaneController) != 0 && int32_t(event.index) != gLaneController) return false;
  // Without a reference the target test is skipped and the event passes on its kind and index
  // alone.
  if ((mask & kAutomationFilterSameTarget) != 0 && reference != nullptr &&
      AutomationEffectPosition(event) != AutomationEffectPosition(*reference))
    return false;
  return true;
}

void ShiftAutomationRange(Handle list, int64_t delta, int64_t start, int64_t end, uint32_t mask,
                          const AutomationEvent* reference) {
  const EventSpan span = EventsOf(list);
  for (int32_t i = 0; i < span.count; ++i) {
    AutomationEvent& e = span.first[i];
    // The range is tested against the time before the move, and a record is visited once, so an
    // event that lands inside the range again is not moved twice.
    if (int64_t(e.time) < start || int64_t(e.time) >= end || !MatchesAutomationFilter(e, mask, reference)) continue;
    e.time = uint32_t(std::clamp<int64_t>(int64_t(e.time) + delta, 0, kAutomationScanLimit - 1));
  }
}
