// The tempo map: the walk over tempo events, and the cached segment tables
// that answer conversions from tick 1 without walking. A segment starts at a
// tempo event and carries the subframes of every segment before it, summed
// in list order exactly as the walk sums them, so cached and walked results
// agree to the last bit. Segment starts never go backwards: a tempo event at
// or before the running segment start (the same tick, or a list out of
// order) only changes that segment's tempo.
#include "model/tempo_map.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "core/packed_words.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/tempo_table.h"
#include "model/time_code.h"

namespace {

int32_t TruncateToTick(double value) {
  if (value >= double(INT32_MAX)) return INT32_MAX;
  if (value <= double(INT32_MIN)) return INT32_MIN;
  return int32_t(value);
}

// Subframes of a segment at the table's rate: the one expression both the
// walk and the cache use.
double FixedSubframes(int32_t entry, int64_t ticks) { return entry / gFixedOne * double(ticks); }

struct TempoSegment {
  int32_t start;
  int16_t tempo;       // as stored
  int16_t effective;   // after the tempo scale
  int32_t entry;       // subframes per tick, 16.16
  double fixedBefore;  // table-rate subframes from tick 1 to start
  double exactBefore;  // exact-rate subframes from tick 1 to start
};

struct TempoMapKey {
  Handle list = 0;
  int32_t used = -1;
  uint16_t defaultTempo = 0;
  uint16_t tempoScale = 0;
  int32_t clocksPerQuarter = 0;
  uint32_t listGeneration = 0;
  uint32_t tableGeneration = 0;

  bool operator==(const TempoMapKey& o) const {
    return list == o.list && used == o.used && defaultTempo == o.defaultTempo &&
           tempoScale == o.tempoScale && clocksPerQuarter == o.clocksPerQuarter &&
           listGeneration == o.listGeneration && tableGeneration == o.tableGeneration;
  }
};

struct TempoMap {
  TempoMapKey key;
  bool valid = false;
  uint64_t lastUse = 0;
  std::vector<TempoSegment> segments;
  std::vector<int32_t> eventTimes;  // every event before the first type-0 record
  bool eventsSorted = true;
};

constexpr size_t kCachedMaps = 4;
thread_local std::array<TempoMap, kCachedMaps> tMaps;
thread_local uint64_t tUseCounter = 0;

TempoMapKey KeyOf(const Section* section) {
  TempoMapKey key;
  key.list = section->conductorList;
  key.used = section->conductorBytesUsed;
  key.defaultTempo = section->defaultTempo;
  key.tempoScale = gTempoScale;
  key.clocksPerQuarter = gClocksPerQuarter;
  key.listGeneration = ConductorListGeneration();
  key.tableGeneration = TempoTableGeneration();
  return key;
}

TempoSegment SegmentAt(int32_t start, int32_t tempo, const TempoSegment* before) {
  TempoSegment s;
  s.start = start;
  s.tempo = int16_t(tempo);
  s.effective = int16_t(ScaleTempo(tempo, 0));
  s.entry = TempoTableEntry(s.effective);
  s.fixedBefore = 0.0;
  s.exactBefore = 0.0;
  if (before != nullptr) {
    int64_t ticks = int64_t(start) - before->start;
    s.fixedBefore = before->fixedBefore + FixedSubframes(before->entry, ticks);
    s.exactBefore = before->exactBefore + TicksToSubframesAtTempo(before->effective, int32_t(ticks));
  }
  return s;
}

void Build(TempoMap& map, const Section* section) {
  map.segments.clear();
  map.eventTimes.clear();
  map.segments.push_back(SegmentAt(1, section->defaultTempo, nullptr));
  for (const ConductorEvent* e = GetConductorList(section); e->type != kConductorEnd; ++e) {
    map.eventTimes.push_back(int32_t(e->time));
    if (e->type != kConductorTempo) continue;
    TempoSegment& last = map.segments.back();
    if (e->time > last.start) {
      TempoSegment next = SegmentAt(e->time, e->value, &last);
      map.segments.push_back(next);
    } else {
      TempoSegment retimed = SegmentAt(last.start, e->value, nullptr);
      retimed.fixedBefore = last.fixedBefore;
      retimed.exactBefore = last.exactBefore;
      last = retimed;
    }
  }
  map.eventsSorted = std::is_sorted(map.eventTimes.begin(), map.eventTimes.end());
}

const TempoMap& MapOf(const Section* section) {
  TempoMapKey key = KeyOf(section);
  TempoMap* victim = &tMaps[0];
  for (TempoMap& map : tMaps) {
    if (map.valid && map.key == key) {
      map.lastUse = ++tUseCounter;
      return map;
    }
    if (!map.valid || map.lastUse < victim->lastUse) victim = &map;
  }
  Build(*victim, section);
  victim->key = key;
  victim->valid = true;
  victim->lastUse = ++tUseCounter;
  return *victim;
}

// The segment in force just before the tick: the last one starting before it
// (the first segment for ticks at or before tick 1).
const TempoSegment& SegmentBefore(const TempoMap& map, int32_t tick) {
  auto it = std::lower_bound(map.segments.begin(), map.segments.end(), tick,
                             [](const TempoSegment& s, int32_t t) { return s.start < t; });
  return it == map.segments.begin() ? map.segments.front() : *(it - 1);
}

double FixedAt(const TempoMap& map, int32_t tick) {
  const TempoSegment& s = SegmentBefore(map, tick);
  return s.fixedBefore + FixedSubframes(s.entry, int64_t(tick) - s.start);
}

double ExactAt(const TempoMap& map, int32_t tick) {
  const TempoSegment& s = SegmentBefore(map, tick);
  return s.exactBefore + TicksToSubframesAtTempo(s.effective, tick - s.start);
}

// The segment in which a walk that subtracts segment durations stops: the
// first whose end lies at or beyond the subframes.
template <typename Before>
const TempoSegment& SegmentReaching(const TempoMap& map, double subframes, Before before) {
  auto it = std::lower_bound(map.segments.begin() + 1, map.segments.end(), subframes,
                             [&](const TempoSegment& s, double v) { return before(s) < v; });
  return *(it - 1);
}

}  // namespace

int32_t TicksToSubframesInRange(ConductorState* state, ConductorEvent** position, int32_t from,
                                int32_t to) {
  ConductorEvent* e = *position;
  int32_t start = from;
  int32_t entry = TempoTableEntry(ScaleTempo(state->tempo, 0));
  double sum = 0.0;
  for (; e->type != kConductorEnd && e->time < to; ++e) {
    ApplyConductorEvent(e, state);
    if (e->type != kConductorTempo) continue;
    int32_t at = std::max(int32_t(e->time), start);
    sum += FixedSubframes(entry, int64_t(at) - start);
    start = at;
    entry = TempoTableEntry(state->effectiveTempo);
  }
  sum += FixedSubframes(entry, int64_t(to) - start);
  *position = ApplyEventsAtTick(e, to, state);
  return TruncateToTick(sum + 0.5);
}

int32_t TicksToSubframes(int32_t tick) {
  if (gCurrentSection == nullptr) return 0;
  return TruncateToTick(FixedAt(MapOf(gCurrentSection), tick) + 0.5);
}

int32_t TicksToSubframesWithPosition(int32_t tick, ConductorEvent** position) {
  if (gCurrentSection == nullptr) {
    *position = GetConductorList(nullptr);
    return 0;
  }
  const TempoMap& map = MapOf(gCurrentSection);
  // The walk stops at the first event at or after the tick and then steps
  // over the events at the tick.
  auto it = map.eventsSorted
                ? std::lower_bound(map.eventTimes.begin(), map.eventTimes.end(), tick)
                : std::find_if(map.eventTimes.begin(), map.eventTimes.end(),
                               [&](int32_t t) { return t >= tick; });
  while (it != map.eventTimes.end() && *it == tick) ++it;
  *position = GetConductorList(gCurrentSection) + (it - map.eventTimes.begin());
  return TruncateToTick(FixedAt(map, tick) + 0.5);
}

int32_t SubframesToTicks(int32_t subframes) {
  if (gCurrentSection == nullptr) return 1;
  const TempoMap& map = MapOf(gCurrentSection);
  const TempoSegment& s =
      SegmentReaching(map, double(subframes), [](const TempoSegment& seg) { return seg.fixedBefore; });
  if (s.entry <= 0) return s.start;
  double remaining = double(int64_t(double(subframes) - s.fixedBefore));
  int32_t tick = TruncateToTick(remaining * gFixedOne / s.entry + 0.5 + s.start);
  return std::max(tick, 1);
}

double TicksToSubframesLooped(const Section* section, int32_t tick) {
  if (section == nullptr) return 0.0;
  if (tick <= 0) tick = 1;
  const TempoMap& map = MapOf(section);
  // The audio thread comes here while the user interface marks sections in
  // the same flag byte and sets their length.
  const int32_t length = LoadPackedWord(section, offsetof(Section, sectionLength));
  const uint8_t flags = __atomic_load_n(&section->playFlags, __ATOMIC_RELAXED);
  const int32_t cycle = length - 1;
  if ((flags & kSectionConductorRepeats) == 0 || cycle < 1) return ExactAt(map, tick);
  int32_t passes = (tick - 1) / cycle;
  int32_t local = tick - passes * cycle;
  return passes * ExactAt(map, length) + ExactAt(map, local);
}

int32_t SubframesToTicksExact(ConductorState* state, const Section* section, double subframes) {
  if (section == nullptr) return 1;
  const TempoMap& map = MapOf(section);
  const TempoSegment& s =
      SegmentReaching(map, subframes, [](const TempoSegment& seg) { return seg.exactBefore; });
  state->tempo = s.tempo;
  state->effectiveTempo = s.effective;
  double secondsPerTick = SecondsPerTickAtTempo(s.effective);
  if (secondsPerTick <= 0.0) return s.start;
  int32_t tick =
      TruncateToTick(s.start + (subframes - s.exactBefore) * gSecondsPerSubframe / secondsPerTick + 0.5);
  return std::max(tick, 1);
}
