#include "generators/generator_patterns.h"

#include <algorithm>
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
#include "model/event_list_sort.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"
#include "ui/toolkit/key_map.h"

AccentPattern gAccentPattern;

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
  if (*high < *low) *low = *high = 0;
  if (*high - *low < kNarrowSpread) {
    *low = std::clamp(*low - below, 0, kMidiTop);
    *high = std::clamp(*high + above, 0, kMidiTop);
  }
}

int32_t CountAcceptedNotes() {
  int32_t count = 0;
  ForEachEventInRange([&](TrackEvent*, int32_t) { count += IsAcceptedGeneratorNote() ? 1 : 0; });
  return count;
}

// The melodic pattern: the part's notes pulled onto a groove of steps of
// the two alternating lengths, kept towards the density, with accents and
// articulation. False when there are no notes or the groove failed.
bool GroovePatternForNotes(int32_t first, int32_t second, int32_t third, bool velocityOnly, int32_t densityFrom,
                           int32_t densityTo, int32_t h) {
  if (CountAcceptedNotes() == 0) return false;
  const GeneratorSettings& settings = gGeneratorSettings;
  const uint8_t type = gCurrentTrack->generatorKind;
  int32_t articulation = settings.articulation;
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
  // STAND-IN(generators): no rhythm track is looked for among the silenced
  // drum tracks yet; the draw that asks for one is made so the random
  // sequence stays aligned, and the pattern is applied as without one.
  if (!IsKeyDown(kKeyCodeOption)) PercentChance(kRhythmTrackPercent);
  if (!velocityOnly) {
    const bool thin = type == kTrackTypeBass || (type == kTrackTypeGuitar ? NextRandomBit() != 0 : RandomChance1in4());
    if (thin) ReworkChordGroups(third, type == kTrackTypeGuitar, type == kTrackTypeBass);
  }
  // The pattern over 1, 2 or 4 bars (bars 3 and 4 repeat 1 and 2).
  GetCurrentConductorStateAt(std::max(1, gSelectionStartTick));
  const int32_t bar = std::max(1, gConductorState.clocksPerBar);
  const int32_t bars = kPatternBars[RandomBelow(std::size(kPatternBars))];
  const int32_t length = bars * bar;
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
      p = (density - kPatternPercent * keptClocks / (length - 1)) * kPatternPercent / std::max(1, kPatternPercent - spent);
    }
    if (!velocityOnly && p < r) continue;
    GrooveNote note{};
    note.velocity = accents ? NextAccentVelocity(&gAccentPattern) : RandomBetween(low, high);
    note.time = std::max(1, t + RandomSigned(int16_t(h)));
    note.duration = durations[which] * (doubled ? 2 : 1);
    groove.push_back(note);
    keptClocks += steps[which];
  }
  if (bars == kRepeatedBars) {
    const size_t half = groove.size();
    for (size_t i = 0; i < half; ++i) {
      GrooveNote copy = groove[i];
      copy.time += laid;
      groove.push_back(copy);
    }
  }
  // How the notes go onto the groove.
  int32_t span = kStrengthSpan;
  if (third > Quarter()) span = kStrengthSpan / std::max(1, third / Quarter());
  if (first != second) span /= 2;
  QuantizeSettings q{};
  q.strength = int16_t(101 - span + RandomBelow(uint16_t(span)));
  q.velocityAmount = int16_t(velocityOnly ? 10 + RandomBelow(110) : RandomBelow(120));
  if (accents && !velocityOnly) q.velocityAmount = kPatternPercent;
  const int32_t s = settings.durationVariability;
  q.durationAmount = int16_t(kPatternPercent - kDurationSpanPerStep * s + RandomBelow(uint16_t(kDurationSpanPerStep * s)));
  if (velocityOnly) q.strength = q.durationAmount = 0;
  q.move = 1;
  q.flags = kQuantizeAttacks | kQuantizeLoopFromBar;
  q.grooveTrack = 0xFFFF;
  const bool failed = groove.empty() || GrooveQuantize(q, true, groove, length + 1, 0) != 0;
  RemoveMarkedEvents();
  SortTrackEvents(gCurrentTrack->eventList);
  if (failed) return false;
  gRepeatNoteWindow = uint8_t(std::min<int32_t>(std::min(first, second) / 2, UINT8_MAX));
  RemoveRepeatedNotes();
  if (type == kTrackTypeGuitar) {
    const int32_t kind = 3 + NextRandomBit();
    StrumChords(kind, std::min(kGuitarStrumMost, RandomBelow(uint16_t(Quarter() / 8)) + kGuitarStrumLeast), false);
  }
  return true;
}

}  // namespace

void BuildAccentPattern(AccentPattern* pattern, int32_t low, int32_t high) {
  if (high < low) std::swap(low, high);
  int32_t length = 0;
  if (RandomChance3in4()) {
    length = kAccentShortest + RandomBelow(kAccentLongestExtra);
  } else {
    length = kAccentShortLengths[RandomBelow(std::size(kAccentShortLengths))];
  }
  pattern->length = std::min(length, kAccentPatternMost);
  if (RandomChance7in8()) {
    BuildVelocityContour(pattern->velocities, pattern->length, low, high);
  } else {
    int32_t v = reinterpret_cast<const NoteEvent*>(&gEventTemplate)->velocity;
    if (v < low || v > high) v = RandomBetween(low, high);
    for (int32_t i = 0; i < pattern->length; ++i) {
      pattern->velocities[i] = uint8_t(v);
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
  if (pattern->length <= 0) return 0;
  const int32_t v = pattern->velocities[pattern->position % pattern->length];
  pattern->position = (pattern->position + 1) % pattern->length;
  return v;
}

bool BuildPatternPart(int32_t first, int32_t second, int32_t third, bool velocityOnly) {
  GetCurrentConductorStateAt(std::max(1, gSelectionStartTick));
  // The clocks in 7 ms at the tempo.
  const double clockSpan = 600000000.0 / (double(gClocksPerQuarter) * std::max<int32_t>(1, gConductorState.tempo));
  const int32_t h = int32_t(7000.0 / double(float(clockSpan)));
  if (gCurrentTrack->generatorKind == kTrackTypeDrums) return DrumPatternPart(first, second, third, velocityOnly, h);
  return GroovePatternForNotes(first, second, third, velocityOnly, gGeneratorSettings.densityFrom,
                               gGeneratorSettings.densityTo, h);
}

bool PatternWithUnit(int32_t unit) {
  const int32_t first = MulDivRounded(2 * unit, CurrentPageSwing(), kPatternPercent);
  return BuildPatternPart(first, 2 * unit - first, first, false);
}

bool PatternEighths() { return PatternWithUnit(Quarter() / 2); }
bool PatternSixteenths() { return PatternWithUnit(Quarter() / 4); }
bool PatternTriplets() { return PatternWithUnit(Quarter() / 3); }

bool PatternSwing() {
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
  if (dotted && gConductorState.beatsPerBar % kBeatsInThrees != 0) {
    int32_t j = i + 5;
    if (j >= kGeneratorLengthCount) j = i + 4;
    const int32_t other = NoteLengthClocks(std::min(j, kGeneratorLengthCount - 1));
    return BuildPatternPart(other, length, other, false);
  }
  return PatternWithUnit(length);
}
