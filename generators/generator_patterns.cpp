/*
 * Builds rhythm patterns over the current track's selection. The Pattern functions turn a note
 * length into two alternating steps and go through BuildPatternPart, which sends drum tracks to
 * DrumPatternPart and others to GroovePatternForNotes. Melodic notes are quantized onto a random
 * groove; drums get a groove per row, a looping step list or a new beat, the last two written
 * between BeginGeneratorOutput and FlushGeneratorOutput. ReworkChordGroups only marks notes, so
 * RemoveMarkedEvents has to follow it. Random states are recorded and replayed, so changing the
 * number or order of draws changes what a stored state reproduces.
 */
#include "generators/generator_patterns.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "commands/event_walk.h"
#include "commands/quantize.h"
#include "commands/repeated_notes.h"
#include "commands/track_walks.h"
#include "core/arithmetic.h"
#include "core/random.h"
#include "generators/generator_arpeggiators.h"
#include "generators/generator_engine.h"
#include "generators/generator_transforms.h"
#include "generators/keyboard_window.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/conductor_bars.h"
#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "model/event_list.h"
#include "model/event_list_sort.h"
#include "model/iterators.h"
#include "model/lane_kinds.h"
#include "model/markers.h"
#include "model/resolution.h"
#include "model/section_flags.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "model/track_event.h"
#include "platform/memory.h"
#include "ui/toolkit/key_map.h"

// Holds one pattern at a time: a melodic groove with accents, a kit pattern and a drum beat each
// rebuild it before they read from it, so nothing can be expected to stay in it from one pattern
// to the next.
AccentPattern gAccentPattern;
// What was taken out of the chords at each bar position. ReworkChordGroups clears it at its start,
// so the choices last for one call.
ChordPositionTable gChordPositions;

// Looks at note starts only, in the half-open range from a up to but not including b. A note that
// starts before a and still sounds inside the range does not count.
bool HasNoteInRange(int32_t a, int32_t b) {
  const EventBlock block = CurrentTrackEventBlock();
  uint8_t* at = block.start;
  // The list is in time order: the walk ends at the range's end.
  for (const TrackEvent* e = StepBlockEvent(block, &at); e != nullptr && e->time < b; e = StepBlockEvent(block, &at)) {
    if (e->time >= a && (e->status & 0xF0) == kEventKindNote) return true;
  }
  return false;
}

bool HasNoteInSelection() { return HasNoteInRange(gSelectionStartTick, gSelectionEndTick); }

namespace {

constexpr int32_t kMidiTop = 127;
constexpr int32_t kPatternPercent = 100;
// Pattern lengths in bars by the draw.
constexpr int32_t kPatternBars[] = {1, 1, 2, 2, 4};
constexpr int32_t kRepeatedBars = 4, kRepeatedHalf = 2;
// The velocity sources: the selection's range, it with accents, or a wide range.
constexpr int32_t kVelocitySources = 6, kWideVelocities = 0, kSelectionVelocities = 5;
constexpr int32_t kWideLow = 20;
constexpr int32_t kRhythmTrackPercent = 13;
// Following a rhythm track: how far velocities go towards its (85 up to
// 99 percent), and how much less the durations go than the pattern's way.
constexpr int32_t kRhythmVelocityAmount = 85, kRhythmVelocitySpan = 15;
constexpr int32_t kRhythmDurationLowering = 30;
constexpr int32_t kStrengthSpan = 26;
constexpr int32_t kDurationSpanPerStep = 30;
constexpr int32_t kGuitarArticulationLow = 60, kGuitarArticulationDraw = 35;
constexpr int32_t kGuitarStrumMost = 20, kGuitarStrumLeast = 2;
constexpr int32_t kAccentWalkDown = 15, kAccentWalkUp = 10;
constexpr int32_t kAccentShortLengths[] = {2, 4, 8, 16};
constexpr int32_t kAccentLongestExtra = 126, kAccentShortest = 2;
constexpr int32_t kSortStopChance = 40;
constexpr int32_t kNarrowSpread = 20;

int32_t Quarter() { return gClocksPerQuarter; }

// The accepted notes' velocity range, widened when it is narrow.
void SelectionVelocityRange(int32_t* high, int32_t* low, int32_t below, int32_t above) {
  *low = kMidiTop;
  *high = 0;
  ForEachEventInRange([&](TrackEvent* e, int32_t) {
    if (!IsAcceptedGeneratorNote()) return;
    *low = std::min<int32_t>(*low, AsNote(e)->velocity);
    *high = std::max<int32_t>(*high, AsNote(e)->velocity);
  });
  // Without an accepted note low is still 127 and high 0, which this turns into an empty range at
  // 0.
  if (*high < *low) *low = *high = 0;
  // Velocities 60 to 70 are only 10 apart, so with below 20 and above 15 they become 40 to 85. A
  // range of 20 or more stays as it is, and the clamps keep both ends within MIDI velocities.
  if (*high - *low < kNarrowSpread) {
    *low = std::clamp(*low - below, 0, kMidiTop);
    *high = std::clamp(*high + above, 0, kMidiTop);
  }
}

int32_t CountAcceptedEvents() {
  int32_t count = 0;
  ForEachEventInRange([&](TrackEvent*, int32_t) { count += IsAcceptedGeneratorNote() ? 1 : 0; });
  return count;
}

// The search for a rhythm track: the generated track, and the best
// candidate so far with its list's size (a candidate must hold more than an
// empty list).
struct RhythmTrackSearch {
  const Track* generated;
  int32_t number;
  int32_t bytes;
};

// A silenced drum track of the section, with events and a kit, not linked
// to the generator: a groove the user keeps muted for the pattern to
// follow. The one with the most events wins.
int32_t CollectRhythmTracks(void* context, Track* track) {
  auto* search = static_cast<RhythmTrackSearch*>(context);
  // The generated track cannot be its own model, and a track that can be heard is passed over, so
  // a groove is followed only when it is muted.
  if (track == search->generated || (track->playFlags & kTrackAudible) != 0) return 0;
  if (!IsDrumLaneKind(track->laneKind) || track->eventList == 0 || track->drumSet == 0) return 0;
  if (IsGeneratorLinkedTrack(track)) return 0;
  const int32_t bytes = TbHandleSize(track->eventList);
  // The list's size in bytes stands for its number of events, which avoids walking every list. The
  // strict comparison keeps the first of two equally large tracks.
  if (bytes > search->bytes) {
    search->bytes = bytes;
    search->number = track->number;
  }
  return 0;
}

// The rhythm track's number, or kNoRhythmTrack.
constexpr int32_t kNoRhythmTrack = -1;
int32_t FindRhythmTrack() {
  // The search starts at the size of the end record alone, so a list with nothing but its end
  // record cannot win and the number stays kNoRhythmTrack.
  RhythmTrackSearch search{gCurrentTrack, kNoRhythmTrack, kEventEndRecordSize};
  ForEachTrackRecord(CollectRhythmTracks, &search, false);
  return search.number;
}

// The melodic pattern: the part's notes pulled onto a groove of steps of
// the two alternating lengths, kept towards the density, with accents and
// articulation. False when there are no notes or the groove failed.
bool GroovePatternForNotes(int32_t first, int32_t second, int32_t third, bool velocityOnly, int32_t densityFrom,
                           int32_t densityTo, int32_t h) {
  // Leaves before the first draw and before anything is marked. DrumPatternPart relies on this
  // when it calls once per row, as a flagged row may have no notes in the selection.
  if (CountAcceptedEvents() == 0) return false;
  const GeneratorSettings& settings = gGeneratorSettings;
  const uint8_t type = gCurrentTrack->generatorKind;
  int32_t articulation = settings.articulation;
  // An articulation of 0 means none is set. A guitar then gets 60 to 94 percent each time, other
  // kinds in one case of four, and the rest fall through to 100 percent, where each note fills its
  // step.
  if (articulation == 0 && (type == kTrackTypeGuitar || RandomChance1in4())) {
    articulation = kGuitarArticulationLow + RandomBelow(kGuitarArticulationDraw);
  }
  // No articulation set or drawn: the steps are legato.
  if (articulation == 0) articulation = kPatternPercent;
  const int32_t steps[2] = {first, second};
  const int32_t durations[2] = {std::max(1, MulDivRounded(first, articulation, kPatternPercent)),
                                std::max(1, MulDivRounded(second, articulation, kPatternPercent))};
  int32_t low = kWideLow, high = kMidiTop;
  bool accents = false;
  // Of the six draws, 0 keeps the wide range of 20 to 127, 5 takes the selection's own range, and
  // 1 to 4 take that range with an accent pattern, so accents come in four cases of six.
  const int32_t source = RandomBelow(kVelocitySources);
  if (source == kSelectionVelocities) {
    SelectionVelocityRange(&high, &low, 20, 15);
  } else if (source != kWideVelocities) {
    SelectionVelocityRange(&high, &low, 25, 25);
    BuildAccentPattern(&gAccentPattern, low, high);
    accents = true;
  }
  int32_t density = 0;
  bool doubled = false;
  if (!velocityOnly) {
    density = std::max(1, RandomBetween(densityFrom, densityTo));
    if (settings.durationVariability != 0) doubled = RandomChance1in8();
    SplitNotes(second, first);
  }
  // Now and then (always with Option held) the pattern follows a muted drum
  // track's groove.
  int32_t rhythmTrack = kNoRhythmTrack;
  // The key test comes first, so holding Option also skips the percentage draw. FindRhythmTrack
  // may still find no candidate, and the pattern then goes on without one.
  if (IsKeyDown(kKeyCodeOption) || PercentChance(kRhythmTrackPercent)) rhythmTrack = FindRhythmTrack();
  if (!velocityOnly) {
    const bool thin = type == kTrackTypeBass || (type == kTrackTypeGuitar ? NextRandomBit() != 0 : RandomChance1in4());
    // This only marks the surplus chord notes. They stay in the list during the quantizing and go
    // with RemoveMarkedEvents below.
    if (thin) ReworkChordGroups(third, type == kTrackTypeGuitar, type == kTrackTypeBass);
  }
  // The pattern over 1, 2 or 4 bars (bars 3 and 4 repeat 1 and 2).
  GetCurrentConductorStateAt(std::max(1, gSelectionStartTick));
  const int32_t bar = std::max(1, gConductorState.clocksPerBar);
  // Five entries are drawn evenly, so one bar and two bars come up twice in five each and four
  // bars once in five.
  const int32_t bars = kPatternBars[RandomBelow(std::size(kPatternBars))];
  const int32_t length = bars * bar;
  // For four bars only the first two are drawn step by step. The density quota is still measured
  // against the full length.
  const int32_t laid = bars == kRepeatedBars ? kRepeatedHalf * bar : length;
  std::vector<GrooveNote> groove;
  int32_t keptClocks = 0;
  int32_t which = 0;
  // The quota steers the kept share towards the density; a step may start
  // only before the pattern's end, so the quota's divisor stays positive.
  for (int32_t t = 1; t < laid + 1 && t < length; t += steps[which], which ^= 1) {
    const int32_t r = RandomBelow(kPatternPercent);
    int32_t p = density;
    if (t > 1) {
      const int32_t spent = kPatternPercent * (t - 1) / (length - 1);
      // With density 50, a length of 1920 and steps of 240, the second step at t 241 has 12
      // percent of the time spent. If the first step was kept, 12 percent is used and p is 38 *
      // 100 / 88 = 43; if it was left out, p is 50 * 100 / 88 = 56. Kept steps lower the next
      // chance and silent ones raise it.
      p = (density - kPatternPercent * keptClocks / (length - 1)) * kPatternPercent / std::max(1, kPatternPercent - spent);
    }
    // A velocity-only pattern has density 0 but skips this test, so it keeps a groove note on
    // every step and each note finds a velocity near it.
    if (!velocityOnly && p < r) continue;
    GrooveNote note{};
    note.velocity = accents ? NextAccentVelocity(&gAccentPattern) : RandomBetween(low, high);
    // Pattern time counts from 1, as t does, so a random shift at the start must not fall below 1.
    note.time = std::max(1, t + RandomSigned(int16_t(h)));
    note.duration = durations[which] * (doubled ? 2 : 1);
    groove.push_back(note);
    keptClocks += steps[which];
  }
  if (bars == kRepeatedBars) {
    // The count is taken before the loop because the vector grows inside it; testing against
    // size() would never end. Each note is copied out first, as push_back may move the storage.
    const size_t half = groove.size();
    for (size_t i = 0; i < half; ++i) {
      GrooveNote copy = groove[i];
      copy.time += laid;
      groove.push_back(copy);
    }
  }
  // How the notes go onto the groove.
  int32_t span = kStrengthSpan;
  // Longer chord windows and uneven steps narrow the spread, so notes are pulled closer to the
  // groove. If third is two quarters the span falls from 26 to 13, and unequal steps halve it
  // again to 6.
  if (third > Quarter()) span = kStrengthSpan / std::max(1, third / Quarter());
  if (first != second) span /= 2;
  QuantizeSettings q{};
  // A span of 26 gives strengths from 75 to 100, a span of 13 gives 88 to 100.
  q.strength = int16_t(101 - span + RandomBelow(uint16_t(span)));
  if (velocityOnly) {
    q.velocityAmount = int16_t(10 + RandomBelow(110));
  } else if (rhythmTrack != kNoRhythmTrack) {
    q.velocityAmount = int16_t(kRhythmVelocityAmount + RandomBelow(kRhythmVelocitySpan));
  } else {
    q.velocityAmount = int16_t(RandomBelow(120));
    if (accents) q.velocityAmount = kPatternPercent;
  }
  const int32_t s = settings.durationVariability;
  // Each step of variability lowers the least amount by 30: variability 1 gives 70 to 99,
  // variability 2 gives 40 to 99.
  q.durationAmount = int16_t(kPatternPercent - kDurationSpanPerStep * s + RandomBelow(uint16_t(kDurationSpanPerStep * s)));
  if (velocityOnly) q.strength = q.durationAmount = 0;
  q.flags = kQuantizeAttacks;
  // A low density can leave every step silent. An empty groove counts as a failure and neither
  // quantizer is called with it.
  bool failed = groove.empty();
  if (!failed && rhythmTrack != kNoRhythmTrack) {
    // The pattern gives the durations; the rhythm track the times and the
    // rest of the durations' way.
    QuantizeSettings durations = q;
    durations.velocityAmount = 0;
    durations.strength = kFullStrength;
    durations.durationAmount = kFullStrength;
    durations.move = 0;
    GrooveQuantize(durations, true, groove, length + 1, 0);
    QuantizeSettings toTrack = q;
    toTrack.mode = kQuantizeToTrackGroove;
    toTrack.grooveTrack = uint16_t(rhythmTrack);
    toTrack.durationAmount = int16_t(q.durationAmount - kRhythmDurationLowering);
    // A rhythm track without notes gives no groove: it is dropped.
    if (!QuantizeToTrackGroove(toTrack)) rhythmTrack = kNoRhythmTrack;
  }
  // Also reached when the rhythm track had no notes to offer. The velocity amount drawn for
  // following it, 85 to 99, then stays in force for the pattern's own groove.
  if (!failed && rhythmTrack == kNoRhythmTrack) {
    q.move = 1;
    q.flags |= kQuantizeLoopFromBar;
    q.grooveTrack = 0xFFFF;
    failed = GrooveQuantize(q, true, groove, length + 1, 0) != 0;
  }
  // Runs before the failure check, so that on both ways out the marked chord notes are gone and
  // the list is sorted again. Quantizing moves notes, and walks such as HasNoteInRange stop at the
  // first event past their range and need time order.
  RemoveMarkedEvents();
  SortTrackEvents(gCurrentTrack->eventList);
  if (failed) return false;
  // Two notes pulled onto the same or nearly the same step can now repeat each other. Half the
  // shorter step is the limit, 120 clocks for steps of 240, and it is capped at 255 because the
  // window is held in one byte.
  gRepeatNoteWindow = uint8_t(std::min<int32_t>(std::min(first, second) / 2, UINT8_MAX));
  RemoveRepeatedNotes();
  if (type == kTrackTypeGuitar) {
    const int32_t kind = 3 + NextRandomBit();
    // At 480 clocks per quarter the draw gives 2 to 61, and everything above 20 becomes 20, so
    // most strums get the widest spread.
    StrumChords(kind, std::min(kGuitarStrumMost, RandomBelow(uint16_t(Quarter() / 8)) + kGuitarStrumLeast), false);
  }
  return true;
}

}  // namespace

namespace {

constexpr int32_t kChordTargets[] = {1, 2, 2, 2, 3, 3, 4};
constexpr int32_t kMostGroupPitches = 16;
constexpr int32_t kMostProtectedCandidates = 8;
constexpr int32_t kMostProtectedDraws = 8;
constexpr int32_t kGuitarTargetDraw = 6;

// The seven entries are drawn evenly: a target of 1 comes once in seven, 2 three times, 3 twice
// and 4 once.
int32_t DrawChordTarget() { return kChordTargets[RandomBelow(std::size(kChordTargets))]; }

bool IsMarkerAt(int32_t tick) {
  // Only a marker at exactly this tick counts; one a clock away does not.
  const int32_t count = GetMarkerCount();
  for (int32_t i = 0; i < count; ++i) {
    if (GetMarker(i)->time == tick) return true;
  }
  return false;
}

struct ChordThinning {
  ChordPositionTable* table;
  int32_t window;
  bool bass;
  bool redraw;        // d: a new target after each position takes one
  bool lowestFirst;   // f: the lowest note goes first
  int32_t target;     // t
};

// Thins one chord (its pitches; the notes between first and stop) to the
// target of its position in the bar, taking the same indexes out as the
// chord first seen at that position. Returns the pitches left.
int32_t ThinChordGroup(TrackEvent* first, TrackEvent* stop, const uint8_t* blockEnd, int32_t n, uint8_t* pitches,
                       int32_t groupStart, ChordThinning* thinning) {
  ChordPositionTable& table = *thinning->table;
  // Only bass parts look for markers. Where a chord starts on one, a pitch is singled out below to
  // be spared from random removal.
  const bool onMarker = thinning->bass && IsMarkerAt(groupStart);
  int32_t r = 0;
  if (groupStart > 0) {
    int32_t bars = 0;
    TicksToBarsAndRemainder(groupStart, &bars, &r);
  }
  int32_t index = -1;
  for (int32_t i = 0; i < table.count && index < 0; ++i) {
    // A chord counts as being at a known position when it is less than half the window away. With
    // a window of 120, a chord at 959 matches an entry at 900 and one at 960 does not.
    if (std::abs(table.entries[i].position - r) < thinning->window / 2) index = i;
  }
  // An unknown position takes the next free entry. Once the table is full, further positions share
  // the last entry and so its target and choices.
  if (index < 0) index = std::min(table.count, kChordPositions - 1);
  ChordPositionEntry& entry = table.entries[index];
  // A target of 0 means that none has been given to this entry yet; drawn targets start at 1. With
  // redraw on, the next entry gets a new target, otherwise all positions share one.
  if (entry.target == 0) {
    entry.target = thinning->target;
    if (thinning->redraw) thinning->target = DrawChordTarget();
  }
  if (n > 1) std::sort(pitches, pitches + n - 1);
  int32_t protectedPitch = -1;
  if (onMarker && n > 0) {
    int32_t candidates[kMostProtectedCandidates] = {0};
    int32_t count = 1;
    // Gathers the indexes of pitches that are octaves of the first one, which is itself index 0,
    // and one of them is drawn as the pitch to spare. Pitches 36, 43 and 48 give the candidates 0
    // and 2.
    for (int32_t i = 1; i < n && count < kMostProtectedCandidates; ++i) {
      if (pitches[i] % 12 == pitches[0] % 12) candidates[count++] = i;
    }
    protectedPitch = pitches[candidates[RandomBelow(uint16_t(count))]];
  }
  int32_t k = 0;
  // Takes one pitch out per pass. With pitches 48, 55, 60, 64, target 2 and choices 1 then 2, the
  // first pass takes 55 and leaves 48, 60, 64; the second takes 64 and leaves 48 and 60.
  while (n > entry.target) {
    int32_t i = 0;
    if (entry.choices > 0) {
      // Replays the recorded indexes in order, so chords at the same place in the bar are thinned
      // alike. A chord that has to lose more notes than the recorded one loses the last pitch from
      // there on.
      if (k < entry.choices) {
        i = entry.chosen[std::min(k, kMostGroupPitches - 1)];
        for (int32_t draws = 0; onMarker && i < n && pitches[i] == protectedPitch && draws < kMostProtectedDraws;
             ++draws) {
          i = RandomBelow(uint16_t(n));
        }
      } else {
        i = n - 1;
      }
    } else {
      if (thinning->lowestFirst) {
        i = 0;
      } else {
        i = RandomBelow(uint16_t(n));
        // The redraws are limited, so the spared pitch is very likely but not certain to stay, and
        // the loop ends even when the draw keeps hitting it.
        for (int32_t draws = 1; onMarker && pitches[i] == protectedPitch && draws < kMostProtectedDraws; ++draws) {
          i = RandomBelow(uint16_t(n));
        }
      }
      if (k < kMostGroupPitches) entry.chosen[k] = uint8_t(i);
    }
    // The recorded index may come from a larger chord than this one.
    i = std::min(i, n - 1);
    // The notes are only marked, since removing them here would shift the records that the
    // caller's walk is still passing over. All notes of the pitch between first and stop are
    // marked, because the pitch list holds each pitch once.
    for (TrackEvent* e = first; e != nullptr && e != stop && EventHeadInBlock(e, blockEnd);) {
      const int32_t length = CheckedEventLength(e, blockEnd);
      // A length of 0 gives no way forward to the next record, so the marking ends there.
      if (length == 0) break;
      if ((e->status & 0xF0) == kEventKindNote && AsNote(e)->pitch == pitches[i]) e->flags |= kEventMarked;
      e = EventAfter(e, length);
    }
    // Closing the gap keeps the remaining pitches in order, so the next index counts within the
    // smaller chord, both when it is recorded and when it is replayed.
    std::copy(pitches + i + 1, pitches + n, pitches + i);
    --n;
    ++k;
  }
  if (k > 0 && table.count < kChordPositions) {
    entry.position = r;
    entry.choices = std::min(k, kMostGroupPitches);
    ++table.count;
  }
  return n;
}

}  // namespace

// Groups the accepted notes into chords by start time and hands each chord to ThinChordGroup. It
// changes nothing but flags in the list; the caller has to remove the marked notes.
void ReworkChordGroups(int32_t window, bool guitar, bool bass) {
  ChordThinning thinning{&gChordPositions, window, bass, RandomChance1in4(), false, DrawChordTarget()};
  if (bass) {
    // A bass is always thinned to one note. The draws in the initializer above have been made by
    // then, so bass and other parts use up the same first random numbers.
    thinning.target = 1;
    thinning.redraw = false;
  } else {
    if (guitar) thinning.lowestFirst = RandomChance1in4();
    // Without redraw a target of 1 would thin every chord of the part to a single note, so it is
    // drawn once more. A guitar then gets 1 to 6; a 1 can still come up.
    if (!thinning.redraw && thinning.target == 1) {
      thinning.target = guitar ? 1 + RandomBelow(kGuitarTargetDraw) : DrawChordTarget();
    }
  }
  gChordPositions = ChordPositionTable{};
  // The end is read once for the whole walk, which holds as long as the list is neither resized
  // nor moved while chords are being marked.
  const uint8_t* blockEnd = CurrentTrackEventBlock().end;
  TrackEvent* groupFirst = nullptr;
  int32_t groupStart = 0;
  bool started = false;
  uint8_t pitches[kMostGroupPitches];
  int32_t n = 0;
  ForEachEventInRange([&](TrackEvent* e, int32_t t) {
    if (!IsAcceptedGeneratorNote()) return;
    if (!started) {
      // The first note closes an empty group a whole note before it.
      groupStart = t - kQuartersPerWhole * gClocksPerQuarter;
      started = true;
    }
    // The distance is measured from the chord's first note, not from the previous one, so a run of
    // close notes cannot stretch a chord. With a window of 120, notes up to 60 clocks after the
    // first belong to it.
    if (std::abs(t - groupStart) > window / 2) {
      // For the very first note this call has no events and no pitches. It marks nothing, yet it
      // gives the first table entry its target and, with redraw on, uses a draw for the next one.
      if (groupFirst != nullptr || n == 0) ThinChordGroup(groupFirst, e, blockEnd, n, pitches, groupStart, &thinning);
      groupFirst = e;
      groupStart = t;
      n = 0;
    }
    const uint8_t pitch = AsNote(e)->pitch;
    if (std::find(pitches, pitches + n, pitch) == pitches + n) pitches[n++] = pitch;
    // Sixteen pitches fill the array, so the group is thinned on the spot to make room for the
    // next one. Targets go no higher than 6, so this frees at least ten places.
    if (n == kMostGroupPitches) n = ThinChordGroup(groupFirst, e, blockEnd, n, pitches, groupStart, &thinning);
  });
  // The last chord has no following note to close it. A null stop lets the marking run to the end
  // of the block.
  if (groupFirst != nullptr) ThinChordGroup(groupFirst, nullptr, blockEnd, n, pitches, groupStart, &thinning);
}

namespace {

// The longest step list of a kit pattern.
constexpr int32_t kMostKitSteps = 128;
constexpr int32_t kLeastKitSteps = 3;
constexpr int32_t kManyKitRows = 7;
constexpr int32_t kKitRestartModes = 5;
constexpr int32_t kKitAttempts = 8;
constexpr int32_t kEvenStepPercent = 110, kOddStepPercent = 90;

// A value between a and b scaled by percent.
int32_t ScaledRandomBetween(int32_t a, int32_t b, int32_t percent) {
  // The percentage can carry the result above 100: a density of 100 becomes 110 for even steps,
  // which every draw passes, and 90 for odd ones.
  return RandomBetween(a, b) * percent / kPatternPercent;
}

// The pitch the per-row pattern works on; the walk filter in force outside it.
uint8_t gRowPitch = 0;
// IsNoteOfRow calls this filter, so it has to be set before IsNoteOfRow is installed. Both row
// variables are global, so only one pattern per row can run at a time.
EventWalkFilter gRowOuterFilter = nullptr;
bool IsNoteOfRow() {
  return gEventKind == kEventKindNote && AsNote(gCurrentEvent)->pitch == gRowPitch && gRowOuterFilter();
}

// The rows a drum pattern plays: in flagged-rows mode the flagged rows,
// else the rows whose pitch sounds among the selection's accepted notes.
std::vector<uint8_t> EligibleDrumPitches(const DrumSet& set, int32_t* acceptedNotes) {
  bool inUse[kDrumPitchCount] = {};
  int32_t notes = 0;
  ForEachEventInRange([&](TrackEvent* e, int32_t) {
    if (!IsAcceptedGeneratorNote()) return;
    inUse[AsNote(e)->pitch & 0x7F] = true;
    ++notes;
  });
  *acceptedNotes = notes;
  // In this mode a flagged row plays even if it has no notes in the selection, which is how a kit
  // pattern can start from an empty selection.
  const bool flaggedRows = (set.flags & kDrumSetRowSelectionMode) != 0;
  std::vector<uint8_t> pitches;
  const int32_t rows = std::min<int32_t>(set.rowCount, kMaxDrumRows);
  for (int32_t row = 1; row <= rows; ++row) {
    const uint8_t pitch = set.rowToPitch[row] & 0x7F;
    if (flaggedRows ? (set.pitchFlags[pitch] & kDrumPitchRowSelected) != 0 : inUse[pitch]) pitches.push_back(pitch);
  }
  return pitches;
}

// The note every drum hit is made from: the first accepted note of the
// selection (its channel and release), else the current template.
NoteEvent DrumHitTemplate() {
  NoteEvent hit{};
  // The current template may hold another kind of event. The status is forced to a note further
  // down, with only the channel kept.
  std::memcpy(&hit, &gEventTemplate, sizeof hit);
  bool found = false;
  ForEachEventInRange([&](TrackEvent* e, int32_t) {
    // The walk goes on to the end of the selection, but only the first accepted note is copied.
    if (found || !IsAcceptedGeneratorNote()) return;
    std::memcpy(&hit, AsNote(e), sizeof hit);
    found = true;
  });
  hit.status = uint8_t(kEventKindNote | (hit.status & 0x0F));
  // Overwriting all flags also drops those copied from the source note, so a hit does not start
  // out marked for removal.
  hit.flags = kEventSelected;
  hit.marker = kEventLongMarker;
  hit.extra9 = hit.extra10 = 0;
  return hit;
}

// The kit pattern: a list of w steps, each a row or silent, played over
// the selection bar by bar on steps of the two alternating lengths; the
// selection's notes on those rows give way to it.
bool KitPatternOnRows(int32_t first, int32_t second, const std::vector<uint8_t>& rows, int32_t h) {
  if (rows.empty() || first <= 0 || second <= 0) return false;
  const GeneratorSettings& settings = gGeneratorSettings;
  GetCurrentConductorStateAt(std::max(1, gSelectionStartTick));
  const int32_t bar = std::max(1, gConductorState.clocksPerBar);
  const int32_t stepsPerBar = std::max(1, bar / first);
  const bool twoBars = gSelectionEndTick - gSelectionStartTick >= 2 * bar;
  // A bar of 1920 clocks with a first step of 240 has 8 steps, so the length is drawn from 0 to 7,
  // or from 0 to 15 when the selection covers two bars. The clamp below lifts the smallest draws
  // to 3.
  int32_t w = RandomBelow(uint16_t(std::min<int32_t>((twoBars ? 2 : 1) * stepsPerBar, UINT16_MAX)));
  int32_t restart = 0;
  const int32_t rowCount = int32_t(rows.size());
  // With seven or more rows, a length below seven or above the number of rows is replaced by the
  // number of rows. Only whether restart is zero matters later, so such a kit starts its list
  // again in every bar.
  if (rowCount >= kManyKitRows) {
    if (w < kManyKitRows || w > rowCount) w = rowCount;
    restart = 1 + RandomBelow(kKitRestartModes);
  }
  w = std::clamp(w, kLeastKitSteps, kMostKitSteps);
  uint8_t steps[kMostKitSteps] = {};
  bool sounds = false;
  for (int32_t attempt = 0; attempt < kKitAttempts && !sounds; ++attempt) {
    for (int32_t i = 0; i < w; ++i) {
      // Density 50 gives a chance of 55 on even steps and 45 on odd ones. The shuffle that follows
      // in three cases of four spreads this emphasis over the list.
      const int32_t chance = ScaledRandomBetween(settings.densityFrom, settings.densityTo,
                                                 i % 2 == 0 ? kEvenStepPercent : kOddStepPercent);
      steps[i] = 0;
      if (RandomBelow(kPatternPercent) < chance) {
        steps[i] = rows[RandomBelow(uint16_t(rowCount))];
        sounds = true;
      }
    }
  }
  // Eight silent lists in a row end the attempt before any note is marked, so the selection's
  // notes stay.
  if (!sounds) return false;
  if (RandomChance3in4()) {
    for (int32_t i = w - 1; i > 0; --i) std::swap(steps[i], steps[RandomBelow(uint16_t(i + 1))]);
  }
  BuildAccentPattern(&gAccentPattern, settings.velocityLow, settings.velocityHigh);
  // Has to come before the removal below, since the note it copies is usually one of those about
  // to go.
  NoteEvent hit = DrumHitTemplate();
  // The rows' notes in the selection make way for the pattern.
  bool isRow[kDrumPitchCount] = {};
  for (uint8_t pitch : rows) isRow[pitch] = true;
  ForEachEventInRange([&](TrackEvent* e, int32_t) {
    if (IsAcceptedGeneratorNote() && isRow[AsNote(e)->pitch & 0x7F]) e->flags |= kEventMarked;
  });
  RemoveMarkedEvents();
  BeginGeneratorOutput();
  int32_t bars = 0, into = 0;
  TicksToBarsAndRemainder(std::max(1, gSelectionStartTick), &bars, &into);
  // The walk starts at the bar line at or before the selection, so the steps keep their place in
  // the bar even when the selection begins in the middle of one.
  int32_t barStart = std::max(1, gSelectionStartTick) - into;
  int32_t index = 0;
  OSErr err = noErr;
  while (err == noErr && barStart < gSelectionEndTick) {
    GetCurrentConductorStateAt(std::max(1, barStart));
    const int32_t barLength = std::max(1, gConductorState.clocksPerBar);
    // Without a restart the list runs on across bar lines. Five steps over bars of eight start the
    // second bar at step 3, so the pattern shifts from bar to bar.
    if (restart != 0) index = 0;
    int32_t which = 0;
    for (int32_t at = 0; at < barLength && err == noErr; at += which == 0 ? second : first, which ^= 1) {
      const int32_t t = barStart + at;
      if (t >= gSelectionEndTick) break;
      const uint8_t pitch = steps[index];
      // The index moves on before the tests, so silent steps and steps ahead of the selection use
      // up their place in the list. Pitch 0 stands for a silent step.
      index = (index + 1) % w;
      if (pitch == 0 || t < gSelectionStartTick) continue;
      hit.time = std::max(1, t + RandomSigned(int16_t(h)));
      hit.pitch = pitch;
      hit.velocity = uint8_t(std::clamp(NextAccentVelocity(&gAccentPattern), 1, kMidiTop));
      hit.duration = uint16_t(which == 0 ? first : second);
      EventTemplate event{};
      std::memcpy(&event, &hit, sizeof hit);
      err = EmitMarkingPitch(event);
      // A hit too short for what is left of the selection is dropped, not
      // an end to the pattern.
      if (err == kErrParam) err = noErr;
    }
    barStart += barLength;
  }
  // Flushes even after an error, so the hits emitted up to that point are still merged in,
  // although the result then reports a failure.
  const OSErr flushed = FlushGeneratorOutput();
  return err == noErr && flushed == noErr;
}

// What a drum beat's slot entry shows: ghost notes, extra hits, rides.
constexpr int32_t kMostVoicePitches = 16;
// One group in 250 has no kick or snare, and then no fill attached to that hit either.
constexpr int32_t kBackbeatSkipChance = 250;
constexpr int32_t kFixedDrumPercent = 55;
constexpr int32_t kRideChance = 7;
constexpr int32_t kFillBusyDraw = 10;
constexpr int32_t kMostFillEntries = 32, kDefaultFillEntries = 16;
constexpr int32_t kGhostSteps[] = {60, 95, 97};
constexpr int32_t kFillVelocityDrop = 10;
constexpr int32_t kLeastCymbalSteps = 4, kMostCymbalSteps = 128;
constexpr int32_t kCymbalRestartEvenGroups = 1, kCymbalRestartEachGroup = 2;
constexpr int32_t kBeatsInThrees = 3;

// The default voices, General MIDI notes.
constexpr uint8_t kDefaultSnares[] = {38, 40};
constexpr uint8_t kDefaultKicks[] = {36, 35};
constexpr uint8_t kDefaultClosedHats[] = {42, 44};
constexpr uint8_t kDefaultOpenHats[] = {46, 42, 44};
constexpr uint8_t kDefaultRides[] = {51, 53, 51, 46, 42, 44};

struct DrumVoice {
  uint8_t pitches[kMostVoicePitches];
  int32_t count;
};

// One bit per pitch, eight to a byte: pitch 38 is bit 6 of byte 4.
bool IsPitchMarked(const uint8_t* used, uint8_t pitch) { return (used[pitch / 8] >> (pitch % 8)) & 1; }

void MarkDrumPitchesUsed(const uint8_t* pitches, int32_t n, uint8_t* used) {
  for (int32_t i = 0; i < n; ++i) used[(pitches[i] & 0x7F) / 8] |= uint8_t(1u << (pitches[i] % 8));
}

// The pitch's drum name upper-cased holds the word (or the alternative)
// and, when extra words are given, one of them.
bool DrumNameMatches(uint8_t pitch, const char* word, const char* alternative, const char* extra1,
                     const char* extra2) {
  Str255 name = {};
  if (!DrumNameOfPitch(gCurrentTrack->drumSet, pitch, name)) return false;
  // The name is a Pascal string: the first byte is its length and the text follows.
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  const auto holds = [&](const char* w) { return w != nullptr && text.find(w) != std::string::npos; };
  if (!holds(word) && !holds(alternative)) return false;
  return (extra1 == nullptr && extra2 == nullptr) || holds(extra1) || holds(extra2);
}

// Up to `most` pitches whose names match, from the kit's rows, else from
// every pitch, none of them already used, in random order.
int32_t FindDrumPitchesByName(const char* word, const char* alternative, const char* extra1, const char* extra2,
                              const uint8_t* used, uint8_t* out, int32_t most) {
  uint8_t found[kMostVoicePitches];
  int32_t n = 0;
  const auto* set = static_cast<const DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet));
  const int32_t rows = std::min<int32_t>(set->rowCount, kMaxDrumRows);
  for (int32_t row = 1; row <= rows && n < kMostVoicePitches; ++row) {
    const uint8_t pitch = set->rowToPitch[row] & 0x7F;
    if (!IsPitchMarked(used, pitch) && DrumNameMatches(pitch, word, alternative, extra1, extra2)) found[n++] = pitch;
  }
  for (int32_t pitch = 0; n == 0 && pitch < kDrumPitchCount; ++pitch) {
    if (!IsPitchMarked(used, uint8_t(pitch)) && DrumNameMatches(uint8_t(pitch), word, alternative, extra1, extra2)) {
      found[n++] = uint8_t(pitch);
      if (n == kMostVoicePitches) break;
    }
  }
  // Shuffling before the cut makes it a matter of chance which drums are used when more match than
  // the voice takes.
  for (int32_t i = n - 1; i > 0; --i) std::swap(found[i], found[RandomBelow(uint16_t(i + 1))]);
  n = std::min(n, most);
  std::copy(found, found + n, out);
  return n;
}

// A voice found by its names takes its defaults when the kit names none;
// its pitches then serve no other voice and get rows in the kit.
template <size_t N>
void SettleVoice(DrumVoice* voice, int32_t most, const uint8_t (&defaults)[N], uint8_t* used) {
  // The kit's own names come first. A voice leaves here with at least one pitch, which PickDrum
  // needs because it draws below the count.
  if (voice->count == 0) {
    voice->count = std::min<int32_t>(most, int32_t(N));
    std::copy(defaults, defaults + voice->count, voice->pitches);
  }
  MarkDrumPitchesUsed(voice->pitches, voice->count, used);
  for (int32_t i = 0; i < voice->count; ++i) {
    AddPitchToDrumSet(static_cast<DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet)), voice->pitches[i]);
  }
}

template <size_t N>
DrumVoice FindVoice(int32_t most, const uint8_t (&defaults)[N], uint8_t* used, const char* word,
                    const char* alternative, const char* extra1 = nullptr, const char* extra2 = nullptr) {
  DrumVoice voice{};
  voice.count = FindDrumPitchesByName(word, alternative, extra1, extra2, used, voice.pitches, most);
  SettleVoice(&voice, most, defaults, used);
  return voice;
}

// With more than one pitch, a fixed one for the whole beat 55% of the
// time; -1 when each hit picks.
int32_t FixedDrumChoice(const DrumVoice& voice) {
  if (voice.count < 2 || RandomBelow(kPatternPercent) >= kFixedDrumPercent) return -1;
  return NextRandomBit();
}

uint8_t PickDrum(const DrumVoice& voice, int32_t fixed) {
  if (fixed >= 0 && fixed < voice.count) return voice.pitches[fixed];
  return voice.pitches[RandomBelow(uint16_t(voice.count))];
}

// A percentage of the cymbal velocities: 100, or one below 95 by up to the
// low velocity.
int32_t CymbalPercent(bool draw, int32_t low) {
  // With low 40 the draw gives 55 to 94 percent, so the cymbals step back behind kick and snare; a
  // higher low velocity widens the range downwards.
  return draw ? 95 - low + RandomBelow(uint16_t(std::max(0, low))) : kPatternPercent;
}

struct BeatOutput {
  NoteEvent hit;
  int32_t lastVelocity = 0;
  OSErr err = noErr;
  bool any = false;
  // The hit keeps the time, pitch, velocity and duration it was last given, and AddDrumFill starts
  // from these. After a failure err stays set and lastVelocity still belongs to the last hit that
  // went through.
  bool Emit(int32_t time, uint8_t pitch, int32_t velocity, int32_t duration) {
    hit.time = std::max(1, time);
    hit.pitch = pitch;
    hit.velocity = uint8_t(std::clamp(velocity, 0, kMidiTop));
    hit.duration = uint16_t(std::max(1, duration));
    EventTemplate event{};
    std::memcpy(&event, &hit, sizeof hit);
    err = EmitMarkingPitch(event);
    if (err != noErr) return false;
    lastVelocity = hit.velocity;
    any = true;
    return true;
  }
};

// A hit repeated count times over span after time, decaying by halves or
// two thirds, up to the selection end.
void AddDrumFill(BeatOutput* out, int32_t span, int32_t time, int32_t count) {
  const bool halving = NextRandomBit() != 0;
  int32_t velocity = out->hit.velocity;
  const uint8_t pitch = out->hit.pitch;
  const int32_t duration = out->hit.duration;
  for (int32_t i = 1; i <= count; ++i) {
    // The hits divide the span evenly and leave out both of its ends: a span of 480 with two hits
    // puts them 160 and 320 after the time.
    const int32_t at = time + MulDivRounded(span, i, count + 1);
    if (at >= gSelectionEndTick) break;
    // From velocity 100, halving gives 50 and then 25, the other way 67 and then 45.
    velocity = halving ? velocity / 2 : (2 * velocity + 1) / 3;
    if (!out->Emit(at, pitch, velocity, duration)) break;
  }
}

// A complete beat for a drum track with nothing to follow: kick and snare
// on the beats, a cymbal line on the steps, and sometimes fills and ghost
// notes, the voices found by their drum names.
bool GenerateDrumBeat(int32_t first, int32_t second, int32_t third, int32_t densityFrom, int32_t densityTo, int32_t h) {
  if (first <= 0 || second <= 0 || third <= 0) return false;
  const GeneratorSettings& settings = gGeneratorSettings;
  const bool fillOn = RandomChance1in4();
  // One beat in a hundred has the snare on the even groups and the kick on the odd ones.
  const bool swapped = RandomBelow(kPatternPercent) == 0;
  uint8_t used[kDrumPitchCount / 8] = {};
  // The order of the voices matters: pitches taken by an earlier voice are marked in used, and the
  // later name searches pass over them.
  const DrumVoice snares = FindVoice(2, kDefaultSnares, used, "SNARE", "SD");
  DrumVoice kicks{};
  kicks.count = FindDrumPitchesByName("BASS DRUM", "BD", nullptr, nullptr, used, kicks.pitches, 2);
  // The second name is tried only when the first finds nothing, and the default kicks are settled
  // only after both, which is why this voice does not go through FindVoice.
  if (kicks.count == 0) kicks.count = FindDrumPitchesByName("KICK", nullptr, nullptr, nullptr, used, kicks.pitches, 2);
  SettleVoice(&kicks, 2, kDefaultKicks, used);
  const DrumVoice closedHats = FindVoice(2, kDefaultClosedHats, used, "H.HAT", nullptr, "CL", "FOOT");
  const DrumVoice openHats = FindVoice(1, kDefaultOpenHats, used, "H.HAT", nullptr, "OP");
  DrumVoice rides = FindVoice(RandomChance3in4() ? 3 : 2, kDefaultRides, used, "RIDE", nullptr);
  for (int32_t i = 0; i < rides.count; ++i) {
    if (DrumNameMatches(rides.pitches[i], "BELL", nullptr, nullptr, nullptr)) {
      // The bell goes behind the first ride.
      if (i == 0 && rides.count > 1) std::swap(rides.pitches[0], rides.pitches[1]);
      if (i > 1) std::swap(rides.pitches[1], rides.pitches[i]);
      break;
    }
  }
  const int32_t fixedSnare = FixedDrumChoice(snares);
  const int32_t fixedKick = FixedDrumChoice(kicks);
  const bool ridesOn = RandomBelow(kRideChance) == 0;
  if (ridesOn) MarkRunningSlotFlags(kBeatRides);

  const int32_t d = RandomBetween(densityFrom, densityTo);
  const int32_t low = settings.velocityLow, high = std::max<int32_t>(settings.velocityLow, settings.velocityHigh);
  const int32_t otherPercent = CymbalPercent(RandomChance3in4(), low);
  const int32_t firstPercent = CymbalPercent(NextRandomBit() != 0, low);
  BuildAccentPattern(&gAccentPattern, low, high);

  GetCurrentConductorStateAt(std::max(1, gSelectionStartTick));
  const int32_t whole = kQuartersPerWhole * Quarter();
  // The fill pattern, its ghost count and mode.
  uint8_t fill[kMostFillEntries] = {};
  int32_t fillLength = 0, ghosts = 0;
  bool busy = false, echo = false;
  if (fillOn) {
    MarkRunningSlotFlags(kBeatExtraHits);
    int32_t m = std::max(1, gConductorState.clocksPerBar) / third;
    busy = RandomBelow(kFillBusyDraw) == 1;
    int32_t chance = 0;
    if (busy) {
      // Finer steps make a busy fill denser. With density 50, 16 steps per bar give 50 + 32 - 32 =
      // 50 percent and 8 steps give 34.
      chance = d + 2 * m - 32;
      if (m < 3) m = 4;
      fillLength = RandomBelow(uint16_t(m));
      if (fillLength < 3) fillLength = m / 2;
    } else {
      if (NextRandomBit() != 0) {
        ghosts = NextRandomBit();
        // The count ends at 1 when this bit is 0. Otherwise it is 2 plus one for each test passed
        // below, which happens in 39, 4 and 2 of a hundred draws, so 5 is the most and is rare.
        if (ghosts == 1) {
          for (int32_t step : kGhostSteps) ghosts += RandomBelow(kPatternPercent) > step ? 1 : 0;
        }
        echo = NextRandomBit() != 0;
        ++ghosts;
      }
      // Sixteen steps per bar give 24 entries and eight give 8. Four give 0, which means no fill
      // at all, and fewer give a negative length that the next check replaces with 16.
      fillLength = 2 * m - 8;
    }
    if (fillLength < 0 || fillLength >= kMostFillEntries) fillLength = kDefaultFillEntries;
    // The snares come first in this list, so an index at or beyond snares.count is a kick. With
    // ghost notes, such an entry turns into a snare half the time.
    DrumVoice both = snares;
    for (int32_t i = 0; i < kicks.count && both.count < kMostVoicePitches; ++i) both.pitches[both.count++] = kicks.pitches[i];
    bool anyHit = false;
    for (int32_t i = 0; i < fillLength; ++i) {
      if (busy) {
        if (RandomBelow(kPatternPercent) <= chance) fill[i] = PickDrum(NextRandomBit() != 0 ? both : snares, -1);
      } else if (RandomChance1in8()) {
        const int32_t k = RandomBelow(uint16_t(both.count));
        fill[i] = both.pitches[k];
        if (ghosts > 0 && k >= snares.count && NextRandomBit() != 0) fill[i] = PickDrum(snares, -1);
      }
      anyHit = anyHit || fill[i] != 0;
    }
    if (ghosts > 0 && fillLength > 0) {
      // Ghost notes hang on fill entries, so when the slot is flagged as having them at least one
      // entry must sound.
      if (!anyHit) {
        const int32_t at = RandomBelow(uint16_t(fillLength));
        fill[at] = PickDrum(snares, -1);
      }
      MarkRunningSlotFlags(kBeatGhostNotes);
    }
  }
  // The cymbal line.
  int32_t cymbalSteps = RandomBelow(uint16_t(std::min(2 * whole / third, int32_t(UINT16_MAX))));
  int32_t restart = 0;
  // Lines that are too short, or too long for the array, become 128 steps with a restart rule: 1
  // goes back to the start on even groups, 2 on each group, 3 to 5 at each bar. With restart 0 the
  // line runs on across the bars.
  if (cymbalSteps < kLeastCymbalSteps || cymbalSteps > kMostCymbalSteps) {
    cymbalSteps = kMostCymbalSteps;
    restart = 1 + RandomBelow(5);
  }
  uint8_t cymbals[kMostCymbalSteps] = {};
  for (int32_t i = 0; i < cymbalSteps; ++i) {
    if (RandomBelow(kPatternPercent) > d) continue;
    if (ridesOn && rides.count > 0) {
      cymbals[i] = PickDrum(rides, -1);
    } else {
      cymbals[i] = RandomChance7in8() ? PickDrum(closedHats, -1) : openHats.pitches[0];
    }
  }

  // The beat, bar by bar from the selection start, in groups of a beat
  // (three beats when the bar counts its beats in threes).
  BeatOutput out;
  out.hit = DrumHitTemplate();
  BeginGeneratorOutput();
  const int32_t duration = std::min(first, second);
  int32_t fillAt = 0, cymbalAt = 0;
  bool stopped = false;
  // Bars are counted from the selection start itself, not from the bar line before it as in the
  // kit pattern. The conductor state is read again for each bar, so a change of meter changes the
  // groups.
  for (int32_t barStart = gSelectionStartTick; !stopped && out.err == noErr && barStart < gSelectionEndTick;) {
    GetCurrentConductorStateAt(std::max(1, barStart));
    const int32_t beats = std::max<int32_t>(1, gConductorState.beatsPerBar);
    const int32_t barLength = std::max(1, gConductorState.clocksPerBar);
    const bool inThrees = beats % kBeatsInThrees == 0;
    // Four beats in 1920 clocks give groups of 480. Six beats in 1440 give 240 * 3 = 720, so two
    // groups, and three beats in 1440 make the whole bar one group.
    const int32_t group = std::max(1, barLength / beats * (inThrees ? kBeatsInThrees : 1));
    gAccentPattern.position = 0;
    if (restart != 0 && restart > kCymbalRestartEachGroup) cymbalAt = 0;
    for (int32_t g = 0; !stopped && out.err == noErr && g * group < barLength; ++g) {
      const int32_t D = barStart + g * group;
      if (D >= gSelectionEndTick) {
        stopped = true;
        break;
      }
      if ((restart == kCymbalRestartEvenGroups && g % 2 == 0) || restart == kCymbalRestartEachGroup) cymbalAt = 0;
      uint8_t lastGroupPitch = 0;
      if (RandomBelow(kBackbeatSkipChance) != 0) {
        const bool snare = (g % 2 == 1) != swapped;
        const uint8_t pitch = snare ? PickDrum(snares, fixedSnare) : PickDrum(kicks, fixedKick);
        const int32_t at = D + RandomSigned(int16_t(h));
        if (!out.Emit(at, pitch, RandomBetween(low, high), duration)) break;
        lastGroupPitch = pitch;
        if (ghosts > 0 && fillLength > 0) {
          // The fill position is shared with the step loop below and is not reset, so the fill
          // list runs on through groups and bars.
          const uint8_t entry = fill[fillAt++ % fillLength];
          if (entry != 0) {
            int32_t span = first + second;
            if (snare && NextRandomBit() != 0) span /= 2;
            // Only the pitch is replaced; the fill decays from the velocity and time of the kick
            // or snare just emitted.
            out.hit.pitch = entry;
            AddDrumFill(&out, span, out.hit.time, ghosts == 2 && !inThrees ? 1 : ghosts);
            if (out.err != noErr) break;
          }
        }
      }
      int32_t F = 0;
      for (int32_t step = 0; F < group; F += step % 2 == 1 ? second : first) {
        ++step;
        const int32_t t = D + F;
        if (t >= gSelectionEndTick) {
          stopped = true;
          break;
        }
        // The first step of a group is left to the kick or snare placed above, so fill entries
        // start at the second step.
        if (step > 1 && fillOn && fillLength > 0) {
          const uint8_t entry = fill[fillAt++ % fillLength];
          if (entry != 0) {
            int32_t velocity = 0;
            if (busy) {
              velocity = RandomBetween(std::clamp(low - kFillVelocityDrop, 0, kMidiTop),
                                       std::clamp(high - kFillVelocityDrop, 0, kMidiTop));
            } else if (echo && entry == lastGroupPitch) {
              velocity = out.lastVelocity / 2;
            } else {
              velocity = RandomBetween(low, high);
            }
            // Decides whether the cymbal gives way to the fill entry: always in a busy fill,
            // otherwise one time in two, or one in three when the line restarts. A cymbal that
            // gives way leaves its place in the line for the next step.
            const int32_t s = busy ? 0 : RandomBelow(restart != 0 ? 3 : 2);
            if (velocity > 0) {
              if (!out.Emit(t + RandomSigned(int16_t(h)), entry, velocity, duration)) break;
              lastGroupPitch = entry;
              if (ghosts > 0) {
                AddDrumFill(&out, (first + second) / 2, out.hit.time, ghosts);
                if (out.err != noErr) break;
              }
            }
            if (s == 0) continue;
          }
        }
        const uint8_t cymbal = cymbals[cymbalAt++ % cymbalSteps];
        if (cymbal == 0) continue;
        const int32_t percent = F == 0 ? firstPercent : otherPercent;
        int32_t velocity = NextAccentVelocity(&gAccentPattern);
        if (percent != kPatternPercent) velocity = MulDivRounded(velocity, percent, kPatternPercent);
        if (!out.Emit(t + RandomSigned(int16_t(h)), cymbal, velocity, duration)) break;
      }
      if (out.err != noErr) stopped = true;
    }
    barStart += barLength;
  }
  const OSErr flushed = FlushGeneratorOutput();
  // A beat that ended early on an error still counts as a change when at least one hit was emitted
  // before it.
  return out.any && flushed == noErr;
}

}  // namespace

bool DrumPatternPart(int32_t first, int32_t second, int32_t third, bool velocityOnly, int32_t humanize) {
  // A drum track without a kit first gets the drum names of its output
  // (the rows its notes need); without any stored kit it has no rows.
  if (gCurrentTrack->drumSet == 0) ApplyDrumNamesForOutput(gCurrentTrack, nullptr);
  // The kit helpers read the set without a check of their own, so a missing or undersized one has
  // to be refused here.
  if (gCurrentTrack->drumSet == 0 || TbHandleSize(gCurrentTrack->drumSet) < int32_t(sizeof(DrumSet))) return false;
  // One draw sets the looseness for the whole part, anywhere from strictly on the grid up to the
  // full humanize amount. Melodic parts use the full amount directly.
  const int32_t h = RandomBelow(uint16_t(std::max(0, humanize) + 1));
  auto* set = static_cast<DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet));
  uint8_t savedPitchFlags[kDrumPitchCount];
  std::memcpy(savedPitchFlags, set->pitchFlags, sizeof savedPitchFlags);
  const uint8_t savedFlags = set->flags;
  const uint16_t savedDensityFrom = gGeneratorSettings.densityFrom;
  const uint16_t savedDensityTo = gGeneratorSettings.densityTo;
  int32_t notes = 0;
  const std::vector<uint8_t> rows = EligibleDrumPitches(*set, &notes);
  const bool flaggedRows = (set->flags & kDrumSetRowSelectionMode) != 0 && !rows.empty();
  bool changed = false;
  if (notes > 0 || flaggedRows) {
    if (velocityOnly || (notes > 0 && !RandomChance3in4())) {
      // Each row its own groove, the density shared out among them.
      const int32_t count = std::max<int32_t>(1, int32_t(rows.size()));
      // Sharing the density keeps the sum over all rows near what was set: 60 over three rows is
      // 20 each. The least is 1, so a kit with many rows does not drop to nothing.
      const int32_t from = std::max(1, int32_t(savedDensityFrom) / count);
      const int32_t to = std::max(from, int32_t(savedDensityTo) / count);
      gRowOuterFilter = gEventWalkFilter;
      gEventWalkFilter = IsNoteOfRow;
      for (uint8_t pitch : rows) {
        gRowPitch = pitch;
        if (GroovePatternForNotes(first, second, third, velocityOnly, from, to, h)) changed = true;
      }
      // The part's own filter has to be back in place before anything else walks the track, or
      // later walks would see only the last row.
      gEventWalkFilter = gRowOuterFilter;
    } else {
      changed = KitPatternOnRows(first, second, rows, h);
    }
  } else {
    changed = GenerateDrumBeat(first, second, third, savedDensityFrom, savedDensityTo, h);
  }
  // The set is fetched from its handle again because adding pitches and writing events happen in
  // between. Only the pitch flags and the set's flags are put back; rows added for the voices
  // stay.
  set = static_cast<DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet));
  std::memcpy(set->pitchFlags, savedPitchFlags, sizeof savedPitchFlags);
  set->flags = savedFlags;
  gGeneratorSettings.densityFrom = savedDensityFrom;
  gGeneratorSettings.densityTo = savedDensityTo;
  return changed;
}

void BuildAccentPattern(AccentPattern* pattern, int32_t low, int32_t high) {
  if (high < low) std::swap(low, high);
  int32_t length = 0;
  if (RandomChance3in4()) {
    // Gives lengths from 2 to 127, mostly ones that do not fit the bar, so the accents drift
    // against it. The other branch picks 2, 4, 8 or 16, which tend to fall in step.
    length = kAccentShortest + RandomBelow(kAccentLongestExtra);
  } else {
    length = kAccentShortLengths[RandomBelow(std::size(kAccentShortLengths))];
  }
  pattern->length = std::min(length, kAccentPatternMost);
  if (RandomChance7in8()) {
    BuildVelocityContour(pattern->velocities, pattern->length, low, high);
  } else {
    int32_t v = reinterpret_cast<const NoteEvent*>(&gEventTemplate)->velocity;
    // The walk starts from the template's velocity only if that lies in the range, so the first
    // accent cannot fall outside it.
    if (v < low || v > high) v = RandomBetween(low, high);
    for (int32_t i = 0; i < pattern->length; ++i) {
      pattern->velocities[i] = uint8_t(v);
      // Each step may go down by 15 but up by only 10, so the accents tend to sink until they
      // reach low. From 80 in a range of 40 to 100 the next value lies between 65 and 90.
      v = RandomBetween(std::max(low, v - kAccentWalkDown), std::min(high, v + kAccentWalkUp));
    }
  }
  if (RandomChance1in4()) {
    const bool ascending = NextRandomBit() != 0;
    bool swapped = true;
    while (swapped) {
      swapped = false;
      for (int32_t i = 0; i + 1 < pattern->length; ++i) {
        uint8_t& a = pattern->velocities[i];
        uint8_t& b = pattern->velocities[i + 1];
        // The comparisons are strict, so equal neighbours are not exchanged and the passes come to
        // an end once the velocities are in order.
        if (ascending ? a > b : a < b) {
          std::swap(a, b);
          swapped = true;
          if (RandomBelow(kSortStopChance) == 0) break;
        }
      }
    }
  }
  pattern->position = 0;
}

int32_t NextAccentVelocity(AccentPattern* pattern) {
  // An empty pattern gives 0, and the callers clamp or scale the result themselves.
  if (pattern->length <= 0) return 0;
  const int32_t v = pattern->velocities[pattern->position % pattern->length];
  pattern->position = (pattern->position + 1) % pattern->length;
  return v;
}

bool BuildPatternPart(int32_t first, int32_t second, int32_t third, bool velocityOnly) {
  GetCurrentConductorStateAt(std::max(1, gSelectionStartTick));
  // The clocks in 7 ms at the tempo.
  const double clockSpan = 600000000.0 / (double(gClocksPerQuarter) * std::max<int32_t>(1, gConductorState.tempo));
  // At 480 clocks per quarter and a tempo value of 1200, a clock lasts 600000000 / 576000 = 1042
  // microseconds, so 7000 microseconds are 6 whole clocks. Faster tempos allow a larger shift in
  // clocks for the same time.
  const int32_t h = int32_t(7000.0 / double(float(clockSpan)));
  if (gCurrentTrack->generatorKind == kTrackTypeDrums) return DrumPatternPart(first, second, third, velocityOnly, h);
  return GroovePatternForNotes(first, second, third, velocityOnly, gGeneratorSettings.densityFrom,
                               gGeneratorSettings.densityTo, h);
}

bool PatternWithUnit(int32_t unit) {
  // The two steps always add up to two units, so swing moves only the note in between. A unit of
  // 240 gives 240 and 240 at swing 50, and 317 and 163 at swing 66.
  const int32_t first = MulDivRounded(2 * unit, CurrentPageSwing(), kPatternPercent);
  return BuildPatternPart(first, 2 * unit - first, first, false);
}

bool PatternEighths() { return PatternWithUnit(Quarter() / 2); }
bool PatternSixteenths() { return PatternWithUnit(Quarter() / 4); }
bool PatternTriplets() { return PatternWithUnit(Quarter() / 3); }

bool PatternSwing() {
  // The first step is a third of a quarter, moved at random by up to the chord gap, and the second
  // takes the rest of the quarter, so the pairs stay on the beat whatever is drawn.
  const int32_t first = Quarter() / 3 + RandomSigned(int16_t(ChordGap()));
  return BuildPatternPart(first, Quarter() - first, Quarter() / 3, false);
}

bool PatternVelocityOnly() { return BuildPatternPart(Quarter() / 8, Quarter() / 8, Quarter() / 8, true); }

bool PatternUser() {
  constexpr int32_t kDottedIndexes[] = {1, 4, 7, 10, 13};
  constexpr int32_t kBeatsInThrees = 3;
  const int32_t i = std::clamp<int32_t>(gGeneratorSettings.userPatternLength, 0, kGeneratorLengthCount - 1);
  const int32_t length = NoteLengthClocks(i);
  GetCurrentConductorStateAt(std::max(1, gSelectionStartTick));
  const bool dotted = std::find(std::begin(kDottedIndexes), std::end(kDottedIndexes), i) != std::end(kDottedIndexes);
  // In a bar whose beats are a multiple of three these lengths are used like any other. Elsewhere
  // they alternate with a length five places further on in the table, or four where the table
  // ends, and the page's swing is not applied.
  if (dotted && gConductorState.beatsPerBar % kBeatsInThrees != 0) {
    int32_t j = i + 5;
    if (j >= kGeneratorLengthCount) j = i + 4;
    const int32_t other = NoteLengthClocks(std::min(j, kGeneratorLengthCount - 1));
    return BuildPatternPart(other, length, other, false);
  }
  return PatternWithUnit(length);
}
