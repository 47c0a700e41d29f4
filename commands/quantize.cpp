#include "commands/quantize.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "commands/edit_commands.h"
#include "commands/event_walk.h"
#include "commands/track_walks.h"
#include "core/arithmetic.h"
#include "core/stored_records.h"
#include "core/user_feedback.h"
#include "docs/companion_files.h"
#include "model/conductor_bars.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/status.h"

QuantizeSettings gEditQuantizeSettings = {
    0, 96, kStraightSwing, 0, 0, kFullStrength, 0, 1, kQuantizeToGrid, kQuantizeAttacks, 0, 0};
QuantizeSettings gInputQuantizeSettings = gEditQuantizeSettings;
int32_t gQuantizeChordWindow = 48;
bool gQuantizeWrapsToRangeStart = false;

namespace {

constexpr int32_t kFarthestCandidate = 32767;
constexpr int32_t kHighestVelocity = 127;
// A groove's averages take the notes within an eighth of a sixteenth.
constexpr int32_t kGrooveNeighbourhoodDivisor = 8;


// The notes of one walk over the range that the filter accepts, visited in
// list order; the list neither grows nor shrinks while it runs.
struct RangeWalk {
  TrackEvent* event = nullptr;
  const uint8_t* blockEnd = nullptr;

  bool Start() {
    SeekSelectionStart();
    blockEnd = CurrentTrackEventBlock().end;
    event = gCurrentEvent;
    return event != nullptr;
  }
  // The next accepted event before the range end at or after `event`.
  TrackEvent* NextAccepted() {
    while (EventHeadInBlock(event, blockEnd) && event->time != 0 && event->time < gSelectionEndTick) {
      const int32_t length = CheckedEventLength(event, blockEnd);
      if (length == 0) return nullptr;
      TrackEvent* here = event;
      event = EventAfter(event, length);
      gCurrentEvent = here;
      SplitEventStatus(here);
      if (gEventWalkFilter()) return here;
    }
    return nullptr;
  }
};

// The bar a quantized tick lies in, kept between calls: consecutive notes
// mostly share a bar. Bars are counted from the meter in force (from its
// own tick), so finding one costs a walk over the meters only, not over the
// bars before it. The span ends at the bar's end or at the next meter and
// holds while the section and its conductor list stay the same.
struct BarSpan {
  const Section* section;
  uint32_t generation;
  int32_t start;
  int32_t end;
  int32_t clocksPerBar;
};
BarSpan gBarSpan{};

const BarSpan& BarOf(int32_t tick) {
  if (gBarSpan.section == gCurrentSection && gBarSpan.generation == ConductorListGeneration() &&
      tick >= gBarSpan.start && tick < gBarSpan.end) {
    return gBarSpan;
  }
  ConductorState meter{};
  int32_t meterStart = 1;
  ConductorEvent* next = FirstTimeSignatureEvent(gCurrentSection, &meter);
  while (next->type != kConductorEnd && next->time <= tick) {
    ApplyConductorEvent(next, &meter);
    meterStart = next->time;
    next = NextTimeSignatureEvent(next);
  }
  const int32_t clocksPerBar = std::max(meter.clocksPerBar, 1);
  const int32_t start = meterStart + (tick - meterStart) / clocksPerBar * clocksPerBar;
  int64_t end = int64_t(start) + clocksPerBar;
  if (next->type != kConductorEnd) end = std::min<int64_t>(end, next->time);
  gBarSpan = {gCurrentSection, ConductorListGeneration(), start, int32_t(end), meter.clocksPerBar};
  return gBarSpan;
}

bool IsNote(const TrackEvent* e) { return (e->status & 0xF0) == kEventKindNote; }
int32_t EventEnd(TrackEvent* e) { return e->time + (IsNote(e) ? AsNote(e)->duration : 0); }

// The list back in time order and the track long enough for its last note.
void FinishQuantizedTrack(int32_t latestEnd) {
  SortTrackEvents(gCurrentTrack->eventList);
  if (latestEnd > 0) ExtendTrackEnd(latestEnd);
}

// Shifts the group's notes by target - their average start; a target of 0
// quantizes the average. The latest end among them.
int32_t QuantizeChordGroup(const QuantizeSettings& s, int32_t swingOffset, const std::vector<TrackEvent*>& group,
                           int32_t target) {
  if (group.empty()) return 0;
  int64_t sum = 0;
  for (const TrackEvent* e : group) sum += e->time;
  const auto average = int32_t(sum / int64_t(group.size()));
  if (target == 0) target = QuantizeTime(s, average, swingOffset);
  int32_t latest = 0;
  for (TrackEvent* e : group) {
    e->time = std::max(e->time + (target - average), 1);
    latest = std::max(latest, EventEnd(e));
  }
  return latest;
}

void QuantizeTrackToGrid(const QuantizeSettings& s, int32_t swingOffset) {
  RangeWalk walk;
  if (!walk.Start()) return;
  const bool chords = (s.flags & kQuantizeChords) != 0 && (s.flags & kQuantizeAttacks) != 0;
  int32_t latestEnd = 0;
  std::vector<TrackEvent*> group;
  while (TrackEvent* e = walk.NextAccepted()) {
    const int32_t t = e->time;
    if (chords && IsNote(e)) {
      if (!group.empty() && t - group.front()->time > gQuantizeChordWindow) {
        latestEnd = std::max(latestEnd, QuantizeChordGroup(s, swingOffset, group, 0));
        group.clear();
      }
      group.push_back(e);
      continue;
    }
    int32_t start = t;
    if ((s.flags & kQuantizeAttacks) != 0) {
      start = QuantizeTime(s, t, swingOffset);
      if (gQuantizeWrapsToRangeStart && start >= gSelectionEndTick) start = gSelectionStartTick;
      e->time = std::max(start, 1);
    }
    if ((s.flags & kQuantizeReleases) != 0 && IsNote(e)) {
      NoteEvent* note = AsNote(e);
      const int32_t end = QuantizeTime(s, e->time + note->duration, swingOffset);
      note->duration = uint16_t(ClampNoteDuration(int64_t(end) - e->time));
    }
    latestEnd = std::max(latestEnd, EventEnd(e));
  }
  latestEnd = std::max(latestEnd, QuantizeChordGroup(s, swingOffset, group, 0));
  FinishQuantizedTrack(latestEnd);
}

// Where a groove's notes lie in song time: note n of the endless sequence a
// looped groove makes is note n mod count, repeated every period after base.
struct GroovePlace {
  const std::vector<GrooveNote>& notes;
  bool loop;
  int64_t base;
  int64_t period;

  int64_t Count() const { return int64_t(notes.size()); }
  const GrooveNote& Note(int64_t n) const { return notes[size_t(loop ? ((n % Count()) + Count()) % Count() : n)]; }
  int64_t TimeOf(int64_t n) const {
    if (!loop) return notes[size_t(n)].time;
    const int64_t lap = n >= 0 ? n / Count() : -((-n + Count() - 1) / Count());
    return Note(n).time + base + lap * period;
  }
  bool Exists(int64_t n) const { return loop || (n >= 0 && n < Count()); }
  // The first note at or after the tick.
  int64_t FirstAtOrAfter(int64_t tick) const {
    int64_t lap = 0;
    int64_t inLap = tick;
    if (loop) {
      const int64_t offset = tick - base - 1;
      lap = offset >= 0 ? offset / period : -((-offset + period - 1) / period);
      inLap = tick - lap * period - base;
    }
    const auto at = std::lower_bound(notes.begin(), notes.end(), inLap,
                                     [](const GrooveNote& g, int64_t t) { return g.time < t; });
    return lap * Count() + (at - notes.begin());
  }
};

// The integer averages of velocity and duration of the groove notes within
// the neighbourhood of note n (n included).
void AverageGrooveNotes(const GroovePlace& place, int64_t n, int32_t* velocity, int32_t* duration) {
  const int64_t reach = gDocClocksPerQuarter / kSixteenthsPerQuarter / kGrooveNeighbourhoodDivisor;
  const int64_t centre = place.TimeOf(n);
  int64_t first = n;
  while (place.Exists(first - 1) && first - 1 > n - place.Count() && centre - place.TimeOf(first - 1) <= reach) --first;
  int64_t sumVelocity = 0, sumDuration = 0, count = 0;
  for (int64_t k = first; place.Exists(k) && k < first + place.Count() && place.TimeOf(k) - centre <= reach; ++k) {
    sumVelocity += place.Note(k).velocity;
    sumDuration += place.Note(k).duration;
    ++count;
  }
  *velocity = int32_t(sumVelocity / count);
  *duration = int32_t(sumDuration / count);
}

void ApplyGrooveAmounts(const QuantizeSettings& s, NoteEvent* note, int32_t averageVelocity, int32_t averageDuration) {
  if (s.durationAmount != 0) {
    const int32_t d = note->duration;
    note->duration = uint16_t(ClampNoteDuration(d - int64_t(MulDivRounded(d - averageDuration, s.durationAmount, 100))));
  }
  if (s.velocityAmount != 0) {
    const int32_t v = note->velocity;
    note->velocity = uint8_t(std::clamp(v - MulDivRounded(v - averageVelocity, s.velocityAmount, 100), 0,
                                        kHighestVelocity));
  }
}

// The groove's resource: the preferences file's own first, then the rest of
// the chain. Damage is reported naming the preferences file when the groove
// is its (the program's own grooves are built with it).
Handle GetGrooveResource(ResType type, int16_t id, OSErr* status) {
  const ResFileRef before = TbResourceFileCurrent();
  Handle h = 0;
  *status = kErrResNotFound;
  if (gPrefsResFile >= 0) {
    SelectPrefsResourceFile();
    h = TbResourceGetInCurrent(type, id);
    *status = h != 0 ? noErr : TbResourceLastError();
    if (*status == noErr && h == 0) *status = kErrResNotFound;
    if (*status != noErr && *status != kErrResNotFound) ReportFileError(GetPreferencesFileSpec(), *status);
  }
  if (*status == kErrResNotFound) {
    h = TbResourceGet(type, id);
    *status = h != 0 ? noErr : TbResourceLastError();
    if (*status == noErr && h == 0) *status = kErrResNotFound;
    if (*status != noErr && *status != kErrResNotFound) ReportError(*status);
  }
  TbResourceFileUse(before);
  return h;
}

template <typename T>
T FieldAt(const uint8_t* bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

bool QuantizeToLibraryGroove(const QuantizeSettings& s) {
  LibraryGroove groove;
  if (LoadGrooveSection(int16_t(s.grooveId), &groove) != noErr) return false;
  if (groove.clocksPerQuarter != gDocClocksPerQuarter) RescaleGrooveSection(&groove, gDocClocksPerQuarter);
  QuantizeSettings moving = s;
  moving.move = 1;
  return GrooveQuantize(moving, true, groove.notes, groove.length, 0) == 0;
}

}  // namespace

OSErr LoadGrooveSection(int16_t id, LibraryGroove* groove) {
  OSErr status = noErr;
  const Handle record = GetGrooveResource(kGrooveType, id, &status);
  if (record == 0) return status;
  // The older, shorter forms differ only past the fields read here: the
  // track's leading fields sit right after the header in each.
  const int32_t size = TbHandleSize(record);
  const auto* bytes = static_cast<const uint8_t*>(TbHandleDeref(record));
  const size_t track = size == kGrooveOldSize ? kGrooveOldHeaderSize : kSectionHeaderSize;
  groove->clocksPerQuarter = FieldAt<int32_t>(bytes, track + offsetof(Track, runTime));
  groove->length = FieldAt<int32_t>(bytes, track + offsetof(Track, endTick));
  const auto eventsId = FieldAt<int16_t>(bytes, track + offsetof(Track, eventsResourceId));
  TbResourceRelease(record);
  // A groove without a resolution cannot be scaled to the song's.
  if (groove->clocksPerQuarter <= 0 || groove->length < 1) {
    ReportFileError(GetPreferencesFileSpec(), kErrRecordBadSize);
    return kErrRecordBadSize;
  }
  const Handle events = GetGrooveResource(kGrooveEventsType, eventsId, &status);
  if (events == 0) return status == kErrResNotFound ? noErr : status;
  groove->notes = CollectGrooveNotes(events);
  TbResourceRelease(events);
  return noErr;
}

void RescaleGrooveSection(LibraryGroove* groove, int32_t clocksPerQuarter) {
  const int64_t to = clocksPerQuarter;
  const int64_t from = groove->clocksPerQuarter;
  for (GrooveNote& n : groove->notes) {
    n.time = int32_t(std::min<int64_t>(1 + (int64_t(n.time) - 1) * to / from, INT32_MAX));
    n.duration = int32_t(ClampNoteDuration(int64_t(n.duration) * to / from));
  }
  groove->length = MulDivRounded(groove->length - 1, clocksPerQuarter, groove->clocksPerQuarter) + 1;
  groove->clocksPerQuarter = clocksPerQuarter;
}

int32_t SwingOffsetOf(const QuantizeSettings& s) { return MulDivRounded(s.grid, 2 * s.swing, 100) - s.grid; }

int32_t QuantizeTime(const QuantizeSettings& s, int32_t tick, int32_t swingOffset) {
  const int32_t grid = std::max(s.grid, 1);
  const BarSpan& bar = BarOf(tick);
  const int32_t barStart = bar.start;
  const int32_t r = tick - barStart;
  const int32_t index = DivRounded(grid, r);
  int32_t best = kFarthestCandidate;
  int32_t position = grid * index;
  bool onGrid = false;
  auto consider = [&](int32_t candidate, bool gridCandidate) {
    const int32_t distance = std::abs(r - candidate);
    if (distance > best) return;
    best = distance;
    position = candidate;
    onGrid = gridCandidate;
  };
  consider(grid * index, true);
  if ((s.triplets & kQuantizeRecognizeTriplets) != 0) {
    const int32_t tripletGrid = 2 * grid / 3;
    if (tripletGrid > 0) consider(tripletGrid * DivRounded(tripletGrid, r), false);
  }
  consider(bar.clocksPerBar, false);
  // Swing delays the odd positions of the straight grid only: a triplet or
  // the next bar line that wins keeps its own place (adding the offset there
  // would throw a recognised triplet off the beat it was recognised on).
  if (onGrid && (index & 1) != 0) position += swingOffset;
  int32_t result = barStart + position;
  if (s.strength != kFullStrength) result = tick + MulDivRounded(result - tick, s.strength, 100);
  return result;
}

std::vector<GrooveNote> CollectGrooveNotes(Handle list) {
  std::vector<GrooveNote> notes;
  const EventBlock block = EventBlockOf(list);
  auto* e = reinterpret_cast<TrackEvent*>(block.start);
  while (e != nullptr && EventHeadInBlock(e, block.end) && e->time != 0) {
    const int32_t length = CheckedEventLength(e, block.end);
    if (length == 0) break;
    if (IsNote(e)) notes.push_back({e->time, AsNote(e)->velocity, AsNote(e)->duration});
    e = EventAfter(e, length);
  }
  std::stable_sort(notes.begin(), notes.end(), [](const GrooveNote& a, const GrooveNote& b) { return a.time < b.time; });
  return notes;
}

int32_t GrooveQuantize(const QuantizeSettings& s, bool loop, const std::vector<GrooveNote>& groove,
                       int32_t grooveLength, int32_t window) {
  if (groove.empty()) return 1;
  const int64_t period = int64_t(grooveLength) - 1;
  if (loop && period <= 0) return 1;
  int64_t base = 0;
  if (loop) {
    // Groove ticks count from 1 as song ticks do: a bar that starts at tick
    // b lines up with the groove's tick 1 when the base is b - 1.
    if ((s.flags & kQuantizeLoopFromBar) != 0) {
      int32_t bars = 0;
      int32_t r = 0;
      TicksToBarsAndRemainder(gSelectionStartTick, &bars, &r);
      base = int64_t(gSelectionStartTick) - r - 1;
    } else {
      base = (int64_t(gSelectionStartTick) / period) * period;
    }
  }
  const GroovePlace place{groove, loop, base, period};
  if ((s.flags & kQuantizeAttacks) == 0) return 0;
  RangeWalk walk;
  if (!walk.Start()) return 0;
  const bool chords = (s.flags & kQuantizeChords) != 0;
  int32_t latestEnd = 0;
  std::vector<TrackEvent*> group;
  TrackEvent* e = walk.NextAccepted();
  while (e != nullptr) {
    const int64_t t = e->time;
    const int64_t next = place.FirstAtOrAfter(t);
    const int64_t prev = next - 1;
    int64_t chosen = place.Exists(prev) ? prev : next;
    if (!place.Exists(chosen)) break;
    int64_t target = place.TimeOf(chosen);
    if (place.Exists(next) && std::abs(target - t) >= std::abs(place.TimeOf(next) - t)) {
      chosen = next;
      target = place.TimeOf(next);
    }
    int32_t averageVelocity = 0;
    int32_t averageDuration = 0;
    AverageGrooveNotes(place, chosen, &averageVelocity, &averageDuration);
    group.assign(1, e);
    TrackEvent* after = walk.NextAccepted();
    if (chords) {
      while (after != nullptr && after->time - t <= gQuantizeChordWindow) {
        group.push_back(after);
        after = walk.NextAccepted();
      }
    }
    auto goal = int32_t(std::clamp<int64_t>(target, 1, INT32_MAX));
    if (s.strength != kFullStrength) goal = int32_t(t) + MulDivRounded(goal - int32_t(t), s.strength, 100);
    if (window != 0 && std::abs(int64_t(goal) - t) >= window / 2) {
      for (TrackEvent* member : group) {
        if (!IsNote(member)) continue;
        AsNote(member)->velocity = 0;
        member->flags |= kEventMarked;
      }
    } else if (s.move != 0) {
      if (chords) {
        latestEnd = std::max(latestEnd, QuantizeChordGroup(s, 0, group, goal));
      } else {
        e->time = std::max(goal, 1);
      }
    }
    for (TrackEvent* member : group) {
      if (IsNote(member)) ApplyGrooveAmounts(s, AsNote(member), averageVelocity, averageDuration);
      latestEnd = std::max(latestEnd, EventEnd(member));
    }
    e = after;
  }
  FinishQuantizedTrack(latestEnd);
  return 0;
}

bool QuantizeToTrackGroove(const QuantizeSettings& s) {
  const Track* grooveTrack = GetTrackByNumber(s.grooveTrack);
  if (grooveTrack == nullptr || grooveTrack->eventList == 0) return false;
  const std::vector<GrooveNote> groove = CollectGrooveNotes(grooveTrack->eventList);
  const bool loop = (grooveTrack->playFlags & kTrackLoops) != 0;
  QuantizeSettings moving = s;
  moving.move = 1;
  return GrooveQuantize(moving, loop, groove, TrackEndTickOf(grooveTrack), 0) == 0;
}

bool QuantizeTrack(QuantizeSettings* s) {
  const int32_t swingOffset = SwingOffsetOf(*s);
  if (s->grid == 0) s->grid = 1;
  bool found = true;
  switch (s->mode) {
    case kQuantizeToGrid:
      QuantizeTrackToGrid(*s, swingOffset);
      break;
    case kQuantizeToTrackGroove:
      found = QuantizeToTrackGroove(*s);
      break;
    default:
      found = QuantizeToLibraryGroove(*s);
      break;
  }
  if (!found) ReportAppMessage(kMsgNothingToQuantizeTo);
  return found;
}

namespace {

void QuantizeStep(void* data) {
  if (!QuantizeTrack(static_cast<QuantizeSettings*>(data))) gWalkAbort = 1;
}

}  // namespace

void QuantizeSelectedTracks(QuantizeSettings* s) {
  if (s->mode == kQuantizeToGrid && s->grid == 0) return;
  if ((s->flags & (kQuantizeAttacks | kQuantizeReleases)) == 0) {
    ReportAppMessage(kMsgNoQuantizeNoteTypes);
    return;
  }
  gUserFeedback.AdvanceBusyCursor();
  ForEachSelectedTrackDeep(QuantizeStep, s);
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(true);
}

void SetUndoKindQuantize() { SetCurrentUndoKind(kUndoKindQuantize); }

void RunQuantizeCommand(QuantizeSettings* s) {
  if (!RequireTimeSelection()) return;
  if (RunUndoable(SetUndoKindQuantize) == 0) return;
  QuantizeSelectedTracks(s);
}
