/*
 * Reworks the notes a part already holds: each routine walks the selection, skips events the
 * generator does not accept, and changes the rest in place, marks them for removal or emits
 * altered copies. Copies are built in the one shared event template and sent between
 * BeginGeneratorOutput and FlushGeneratorOutput. Chord routines first gather nearby notes into
 * groups and hand each group to a trill or strum step. Routines here that move or delete events
 * themselves finish their walk first and then sort the track's list, since new start times can
 * break its order.
 */
#include "generators/generator_transforms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "commands/duration_change.h"
#include "commands/event_walk.h"
#include "commands/quantize.h"
#include "commands/repeated_notes.h"
#include "commands/track_walks.h"
#include "core/arithmetic.h"
#include "core/random.h"
#include "generators/generator_engine.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/event_list_sort.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "platform/resources.h"
#include "platform/status.h"

namespace {

// A draw below 60 less 10 gives a starting velocity delta of -10 to 49; the length percent
// likewise runs from 10 to 109.
constexpr int32_t kVelocityDeltaDraw = 60, kVelocityDeltaLow = 10;
constexpr int32_t kLengthPercentDraw = 100, kLengthPercentLow = 10;
constexpr int32_t kSplitKinds = 7;
// Of the seven kinds, 0 and 1 are the two proportional splits, 2 to 4 repeat in eighths and 5 and
// 6 in sixteenths.
constexpr int32_t kFirstEighthKind = 2, kFirstSixteenthKind = 5;
constexpr int32_t kEditChancePercent = 33;
constexpr int32_t kMostEditPositions = 4;
constexpr int32_t kSixteenthsPerBar = 16;
constexpr int32_t kShiftKinds = 5;
constexpr int32_t kDurationPercents[] = {25, 50, 75, 125, 150};
constexpr int32_t kTrillVelocityStep = 4;
constexpr int32_t kTrillVelocityJitter = 20;
constexpr int32_t kTrillLengthPercentDraw = 50, kTrillLengthPercentLow = 50;
constexpr int32_t kFlamKinds = 4;
constexpr int32_t kShortestFlam = 16;
// How often a chord is strummed by the slots per part (1..6), in percent.
constexpr int32_t kStrumChances[6] = {100, 80, 60, 40, 30, 20};
constexpr int32_t kVelocityOffsetDraw = 4;
constexpr int32_t kStrumByPositionKind = 2, kStrumSwellKind = 3, kStrumSwellByPositionKind = 4;

// Lengths follow the song's clock resolution: at 480 clocks per quarter these three give 120, 240
// and 160, the resolution the examples below assume.
int32_t Sixteenth() { return gClocksPerQuarter / 4; }
int32_t Eighth() { return gClocksPerQuarter / 2; }
int32_t TripletEighth() { return gClocksPerQuarter / 3; }

int32_t ClampMidi7(int32_t v) { return std::clamp(v, 0, 127); }

// The note copied into the event template, selected.
NoteEvent* NoteTemplateFrom(const NoteEvent* note) {
  // The pointer returned is the shared template itself, so writing through it changes what the
  // next emit of gEventTemplate sends, and the next call here overwrites it.
  std::memcpy(&gEventTemplate, note, sizeof(NoteEvent));
  auto* copy = reinterpret_cast<NoteEvent*>(&gEventTemplate);
  copy->flags = kEventSelected;
  copy->marker = kEventLongMarker;
  return copy;
}

}  // namespace

// Shortens each accepted note in place and emits copies for the rest of its span. The length
// percent m is drawn once for the run, while the velocity delta d moves on with each copy.
bool SplitNotes(int32_t interval, int32_t alternate) {
  const RandomState saved = gRandomState;
  BeginGeneratorOutput();
  int32_t d = RandomBelow(kVelocityDeltaDraw) - kVelocityDeltaLow;
  const int32_t m = RandomBelow(kLengthPercentDraw) + kLengthPercentLow;
  bool changed = false, stopped = false;
  ForEachEventInRange([&](TrackEvent* e, int32_t t) {
    // The walk has no early exit here, so after a failed emit this flag turns its remaining calls
    // into no-ops.
    if (stopped || !IsAcceptedGeneratorNote()) return;
    NoteEvent* note = AsNote(e);
    const int32_t l = note->duration;
    if (l < ChordGap()) return;
    NoteEvent* copy = NoteTemplateFrom(note);
    if (interval == kSplitHalves || interval == kSplitTwoThirds) {
      // An odd length's extra clock goes to the second half, so the two
      // notes fill the original.
      const int32_t first = interval == kSplitHalves ? l / 2 : (2 * l + 1) / 3;
      const int32_t second = l - first;
      note->duration = uint16_t(std::max(1, first));
      copy->time = t + first;
      // Only the copy is scaled by m: with m at 50, a remainder of 240 clocks sounds for 120.
      copy->duration = uint16_t(std::max(1, MulDivRounded(m, second, kWholePercent)));
      d = NextVelocityDelta(d);
      if (EmitGeneratedEvent(gEventTemplate) != noErr) stopped = true;
      changed = true;
      return;
    }
    // A note exactly one interval long passes this test: it gets the new duration but no copies,
    // because the first copy would start at its end.
    if (l < interval) return;
    const int32_t dur = std::max(1, MulDivRounded(interval, m, kWholePercent));
    note->duration = uint16_t(dur);
    changed = true;
    bool useAlternate = true;
    // The flag flips before the step is taken, so the gaps run interval, interval, alternate,
    // interval and so on. A 480-clock note with interval 120 and alternate 60 gets copies at 120,
    // 240, 300 and 420.
    for (int32_t at = t + interval; at < t + l; at += useAlternate ? alternate : interval) {
      useAlternate = !useAlternate;
      copy->time = at;
      copy->duration = uint16_t(dur);
      d = NextVelocityDelta(d);
      if (EmitGeneratedEvent(gEventTemplate) != noErr) {
        stopped = true;
        break;
      }
    }
  });
  FlushGeneratorOutput();
  gRandomState = saved;
  return changed;
}

bool SplitHalves() { return SplitNotes(kSplitHalves, kSplitHalves); }
bool SplitTwoThirds() { return SplitNotes(kSplitTwoThirds, kSplitTwoThirds); }

bool SplitAndQuantize() {
  int32_t k = RandomBelow(kSplitKinds);
  if (k >= kFirstSixteenthKind) {
    k = Sixteenth();
  } else if (k >= kFirstEighthKind) {
    k = Eighth();
  }
  // SplitNotes restores the random state, so the draws of RandomQuantize continue from where the
  // kind was drawn.
  SplitNotes(k, k);
  return RandomQuantize();
}

bool RandomQuantize() {
  QuantizeSettings q{};
  q.lengthIndex = 0;
  // The mask has bits 0 to 16 set, so all 17 generator lengths may be picked as the grid.
  q.grid = PickNoteLength((1u << kGeneratorLengthCount) - 1);
  // The draws give strength 80 to 119, velocity 0 to 119, duration 10 to 109 and swing 50 to 59.
  q.strength = int16_t(80 + RandomBelow(40));
  q.velocityAmount = int16_t(RandomBelow(120));
  q.durationAmount = int16_t(10 + RandomBelow(100));
  q.swing = int16_t(50 + RandomBelow(10));
  q.grooveTrack = 0;
  q.flags = kQuantizeAttacks;
  q.mode = kQuantizeToGrid;
  // Three times in four the part goes onto a groove of the library, drawn
  // among all of them; with none to read it stays on the grid (rather than
  // telling the user there is nothing to quantize to in mid-generation).
  if (RandomChance3in4()) {
    const int16_t count = TbResourceCount(kGrooveType);
    const int32_t index = RandomBelow(uint16_t(std::max<int16_t>(count, 0)));
    int16_t id = 0;
    Str255 name{};
    // Indexed resources count from 1, hence index + 1. An empty library or a failed lookup leaves
    // the grid mode set above.
    if (count > 0 && TbResourceIndexedInfoGet(kGrooveType, int16_t(index + 1), &id, name) == noErr) {
      q.mode = kQuantizeToLibraryGroove;
      q.grooveId = uint16_t(id);
    }
  }
  QuantizeTrack(&q);
  // Quantizing can pull repeats of a note together, so the repeat window is set from the grid
  // before the clean-up: a grid of 480 gives 120, while 1920 would give 480 and is held at 255 to
  // fit the byte.
  gRepeatNoteWindow = uint8_t(std::min<int32_t>(q.grid / 4, UINT8_MAX));
  RemoveRepeatedNotes();
  return true;
}

bool RandomDuration() {
  DurationParameters parameters{};
  parameters.mode = uint16_t(NextRandomBit() + 1);
  const int32_t percent = kDurationPercents[RandomBelow(5)];
  // One percent goes into both scale fields, so the start and end values agree.
  parameters.scaleFrom = percent;
  parameters.scaleFromEnd = percent;
  parameters.chordWindow = uint8_t(std::max(1, Sixteenth() / 4));
  parameters.flags = gDurationSettings.flags;
  ChangeTrackDurations(&parameters);
  return true;
}

bool EditRandomNotes(int32_t mode) {
  int32_t b = Sixteenth();
  // One draw in five shifts by a triplet eighth, two by an eighth and two by a sixteenth; a coin
  // then picks earlier or later.
  const int32_t k = RandomBelow(kShiftKinds);
  if (k == 0) {
    b = TripletEighth();
  } else if (k <= 2) {
    b = Eighth();
  }
  if (NextRandomBit()) b = -b;
  int32_t positions[kMostEditPositions] = {};
  int32_t count = 0;
  if (mode != kEditDelete) {
    count = RandomBelow(kMostEditPositions) + 1;
    for (int32_t j = 0; j < count; ++j) positions[j] = RandomBelow(kSixteenthsPerBar) * Sixteenth();
  }
  bool changed = false;
  ForEachEventInRange([&](TrackEvent* e, int32_t t) {
    if (!gEventWalkFilter()) return;
    if (mode == kEditDeleteSixteenths) {
      int32_t bars = 0, r = 0;
      TicksToBarsAndRemainder(t, &bars, &r);
      for (int32_t j = 0; j < count; ++j) {
        // Near means less than a sixteenth to either side: for position 480, remainders 361 to 599
        // are marked.
        if (std::abs(r - positions[j]) < Sixteenth()) {
          e->flags |= kEventMarked;
          changed = true;
          break;
        }
      }
      return;
    }
    if (RandomBelow(kWholePercent) >= kEditChancePercent) return;
    changed = true;
    if (mode == kEditDelete) {
      e->flags |= kEventMarked;
      return;
    }
    // Times stay at 1 or later, however far the event moves back.
    e->time = std::max(1, t + b);
    if (gEventKind == kEventKindNote) {
      NoteEvent* note = AsNote(e);
      // The note's end stays put when its start moves: 480 clocks moved 120 later become 360. If
      // under a sixteenth would remain, the old duration is kept, as for 200 clocks moved by 120.
      if (note->duration - b > 0 && note->duration - b >= Sixteenth()) note->duration = uint16_t(note->duration - b);
    }
  });
  if (!changed) return false;
  // Events were only marked during the walk, so the list is not shortened while it is being read.
  RemoveMarkedEvents();
  SortTrackEvents(gCurrentTrack->eventList);
  return true;
}

bool DeleteRandomNotes() { return EditRandomNotes(kEditDelete); }
bool DeleteRandomSixteenths() { return EditRandomNotes(kEditDeleteSixteenths); }
bool ShiftRandomNotes() { return EditRandomNotes(kEditShift); }

namespace {

// The pointers refer to the walked events themselves, so writing through them changes the track.
// The end is the latest end among the notes, not that of the last one.
struct ChordGroup {
  NoteEvent* notes[kMostChordNotes];
  int32_t count = 0;
  int32_t start = 0;
  int32_t end = 0;
};

// Walks the accepted notes of the selection in groups that start within
// the chord gap of their first note (at most eight; with splitShort a note
// shorter than a sixteenth also starts a new group); close(group) runs for
// each, the last too. close returns false to stop the walk.
template <class Close>
void ForEachChordGroup(bool splitShort, Close close) {
  ChordGroup group;
  bool stopped = false;
  ForEachEventInRange([&](TrackEvent* e, int32_t t) {
    if (stopped || !IsAcceptedGeneratorNote()) return;
    NoteEvent* note = AsNote(e);
    // The gap is measured from the group's first note, not the previous one: with a gap of 30,
    // notes at 0, 20 and 40 make two groups.
    const bool closes = group.count > 0 && (t > group.start + ChordGap() || group.count == kMostChordNotes ||
                                            (splitShort && note->duration < Sixteenth()));
    if (closes) {
      stopped = !close(group);
      group = ChordGroup{};
      if (stopped) return;
    }
    if (group.count == 0) group.start = t;
    group.notes[group.count++] = note;
    group.end = std::max(group.end, t + int32_t(note->duration));
  });
  // A group is closed by the note after it, so the last one has to be closed here.
  if (!stopped && group.count > 0) close(group);
}

// Trills a chord: its lower half and upper half alternate from its start
// to its end, the velocities drifting and jittered, the steps halving now
// and then. False when an emit failed.
bool TrillGroup(const ChordGroup& group) {
  const int32_t n = group.count;
  const int32_t c = group.start;
  int32_t a = PickNoteLength((1u << kGeneratorLengthCount) - 1);
  int32_t duration = MulDivRounded(RandomBelow(kTrillLengthPercentDraw) + kTrillLengthPercentLow, a, kWholePercent);
  duration = std::max(1, duration);
  // The halves go by order in the group: three notes split into two and one, and a single note
  // falls in the first half.
  const int32_t lowerLast = (n - 1) / 2;
  int32_t velocities[kMostChordNotes];
  uint8_t pitches[kMostChordNotes];
  for (int32_t i = 0; i < n; ++i) {
    NoteEvent* note = group.notes[i];
    velocities[i] = note->velocity;
    pitches[i] = note->pitch;
    note->duration = uint16_t(duration);
    note->time = i <= lowerLast ? c : c + a;
  }
  NoteEvent* copy = NoteTemplateFrom(group.notes[0]);
  int32_t e = c + a, f = -kTrillVelocityStep, g = a;
  while (e < group.end) {
    for (int32_t i = 0; i < n; ++i) {
      copy->time = std::max(1, e + RandomSigned(int16_t(ChordGap() / 2)));
      copy->pitch = pitches[i];
      copy->duration = uint16_t(duration);
      if (EmitGeneratedEvent(gEventTemplate) != noErr) return false;
      const int32_t stepped = velocities[i] + f;
      // All notes share the drift f, so one reaching a limit turns it for the rest: velocity 3
      // with f at -4 gives -1, stores 1 and makes f 4.
      if (stepped > 127 || stepped <= 0) f = -f;
      copy->velocity = uint8_t(ClampMidi7(velocities[i] - RandomSigned(kTrillVelocityJitter)));
      velocities[i] = std::clamp(stepped, 1, 127);
      if (i == lowerLast) e += g;
    }
    if (a >= Sixteenth() && RandomChance1in4()) {
      duration = std::max(1, duration / 2);
      // Halving g here leaves a unchanged until the step below is taken, so the current stroke
      // keeps its old spacing and the next pair uses the new one. The floor of 1 keeps time moving
      // forward.
      g = std::max(1, g / 2);
    }
    e += a;
    a = g;
  }
  return true;
}

// Spreads a chord's notes over the spread, lowest pitch first (of two
// alike the later one), each keeping its end.
void StrumGroup(const ChordGroup& group, int32_t kind, int32_t spread, int32_t direction) {
  const int32_t n = group.count;
  // Four notes over 120 clocks lie 30 apart. For a chord at 480, direction 1 places them from 420
  // up to 510, and -1 from 540 down to 450, so the lowest note comes last.
  const int32_t step = MulDivRounded(spread, 1, n);
  int32_t time = std::max(1, direction > 0 ? group.start - spread / 2 : group.start + spread / 2);
  bool taken[kMostChordNotes] = {};
  int32_t offset = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t lowest = -1;
    for (int32_t i = 0; i < n; ++i) {
      if (!taken[i] && (lowest < 0 || group.notes[i]->pitch <= group.notes[lowest]->pitch)) lowest = i;
    }
    taken[lowest] = true;
    NoteEvent* note = group.notes[lowest];
    // The end must be taken before the start is overwritten: a note at 480 lasting 240 ends at
    // 720, and moved to 420 it lasts 300.
    const int32_t end = note->time + note->duration;
    note->time = std::max(1, time);
    note->duration = uint16_t(std::clamp(end - note->time, 1, kLongestNoteDuration));
    if (kind == kStrumSwellKind || kind == kStrumSwellByPositionKind) {
      note->velocity = uint8_t(ClampMidi7(note->velocity + offset));
      // The offset builds up from the lowest note, which keeps its velocity; each higher note
      // gains 1 to 4 more with direction -1, or loses as much with 1.
      offset += direction < 0 ? 1 + RandomBelow(kVelocityOffsetDraw) : -(1 + RandomBelow(kVelocityOffsetDraw));
    }
    time += direction > 0 ? step : -step;
  }
}

}  // namespace

bool TrillChords() {
  BeginGeneratorOutput();
  bool trilled = false;
  ForEachChordGroup(true, [&](const ChordGroup& group) {
    // Set before the emits, because the group's own notes are changed even if an emit fails and
    // the list must then still be sorted.
    trilled = true;
    return TrillGroup(group);
  });
  FlushGeneratorOutput();
  if (trilled) SortTrackEvents(gCurrentTrack->eventList);
  return trilled;
}

bool StrumChords(int32_t kind, int32_t spread, bool useChance) {
  // Clamping keeps the table index valid for any stored slot count; three slots give 60 percent.
  const int32_t chance = kStrumChances[std::clamp<int32_t>(gGeneratorSettings.slotsPerPart, 1, kGeneratorMaxSlots) - 1];
  bool strummed = false;
  int32_t alternate = 1;  // the first chord strums down
  ForEachChordGroup(false, [&](const ChordGroup& group) {
    if (group.count < 2) return true;
    if (useChance && RandomBelow(kWholePercent) > chance) return true;
    int32_t direction = alternate;
    if (kind == kStrumByPositionKind || kind == kStrumSwellByPositionKind) {
      int32_t bars = 0, r = 0;
      TicksToBarsAndRemainder(group.start, &bars, &r);
      // Past a quarter of an eighth the direction turns: a remainder of 250 lies 10 into its
      // eighth and gives 1, while 360 lies 120 in and gives -1.
      direction = r % Eighth() > gClocksPerQuarter / 8 ? -1 : 1;
    } else {
      // Reached only for chords that are strummed, so skipped ones do not disturb the alternation.
      alternate = -alternate;
    }
    StrumGroup(group, kind, spread, direction);
    strummed = true;
    return true;
  });
  if (strummed) SortTrackEvents(gCurrentTrack->eventList);
  return strummed;
}

bool FlamChords() {
  int32_t kind = 0;
  // Three times in four kind stays 0, which alternates without touching velocities; otherwise 1 to
  // 4 are equally likely.
  if (RandomChance1in4()) kind = RandomBelow(kFlamKinds) + 1;
  const int32_t spread = std::max(kShortestFlam, RandomBelow(uint16_t(Eighth())));
  return StrumChords(kind, spread, true);
}
