/*
 * Turns chords into runs of notes: notes that start almost together are gathered into a group, and
 * steps, velocities and a pitch order are laid over the group's length to replace it.
 * ArpeggiateChords draws one style for the whole pass into an ArpRecord, walks the range and hands
 * each closed chord to ArpeggiateGroup. The record outlives the chord, so steps, pattern,
 * direction and phrases changed for one chord carry over to the next. baseStep must be set before
 * SetArpStepCount and SetArpStepLength, which treat a dotted base differently. Originals are
 * marked during the walk and removed after it, before the output is flushed.
 */
#include "generators/generator_arpeggiators.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/duration_change.h"
#include "commands/track_walks.h"
#include "core/arithmetic.h"
#include "core/random.h"
#include "core/pascal_strings.h"
#include "generators/chord_scale_tables.h"
#include "generators/chord_symbols.h"
#include "generators/generator_engine.h"
#include "generators/generator_patterns.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/markers.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"

namespace {

constexpr int32_t kPercentAll = 100;
constexpr int32_t kPlainArpVelocity = 64;
constexpr int32_t kMostVelocity = 127;
constexpr int32_t kArpLevelDraw = 7, kArpLevels = 5;
constexpr int32_t kBassAnchorDraw = 8, kBassChordAnchorDraw = 6;
constexpr int32_t kShapeDraw = 6;
constexpr int32_t kPlainShapeDraw = 16;
constexpr int32_t kMostShapeSteps = 8;
constexpr int32_t kShapeLengthMargin = 4;
constexpr int32_t kFewPatternEntries = 8;
constexpr int32_t kPatternWidening = 16;
constexpr int32_t kDriftDivisor = 6;
constexpr int32_t kVelocityJitter = 12;
constexpr int32_t kDottedHalfIndex = 1, kWholeTripletIndex = 2;
constexpr int32_t kLongestRowIndex = 15;
constexpr int32_t kFixedRhythmMostRounds = 4;
constexpr int32_t kPhraseFreeSteps = 5;
constexpr int32_t kDifferentLengthDraws = 3;
constexpr int32_t kMostPairSwaps = 4;

// The weights of the note lengths a phrase draws, row by the base step's
// note-length index (whole first), column by the length drawn.
constexpr uint8_t kPhraseWeights[16][16] = {
    {50, 0, 0, 10, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 50, 0, 0, 0, 0, 20, 0, 0, 10, 0, 0, 0, 0, 0, 0},
    {0, 0, 50, 0, 0, 20, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0},
    {10, 0, 0, 50, 0, 0, 20, 0, 0, 10, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 50, 0, 30, 0, 0, 5, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 50, 0, 0, 20, 0, 0, 10, 0, 0, 0, 0},
    {0, 0, 0, 10, 0, 0, 50, 0, 0, 30, 0, 0, 5, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 50, 0, 10, 0, 0, 30, 0, 0, 0},
    {0, 0, 0, 0, 0, 3, 0, 0, 50, 0, 0, 20, 0, 0, 0, 0},
    {1, 1, 0, 1, 2, 0, 10, 1, 0, 50, 0, 0, 25, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 1, 0, 0, 12},
    {0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0, 50, 0, 0, 0, 0},
    {1, 1, 0, 1, 2, 0, 10, 1, 0, 30, 1, 0, 50, 0, 0, 2},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 50, 0, 1},
    {0, 0, 0, 1, 0, 2, 1, 0, 30, 1, 0, 40, 4, 0, 50, 0},
    {1, 1, 0, 2, 1, 0, 5, 1, 0, 30, 0, 0, 32, 0, 0, 50},
};

int32_t ArpSixteenth() { return std::max(1, gClocksPerQuarter / 4); }
int32_t ArpWhole() { return std::max(1, NoteLengthClocks(0)); }

// Whether length is the whole-note triplet halved zero or more times.
bool IsTripletLength(int32_t length) {
  // Integer halving runs down to 1: from 1280 clocks it passes 640, 320, 160, 80, 40, 20, 10, 5, 2
  // and 1, so very small lengths match as well.
  for (int32_t l = NoteLengthClocks(kWholeTripletIndex); l > 0; l /= 2) {
    if (l == length) return true;
  }
  return false;
}

bool IsPhraseKind(int32_t kind) { return kind >= kArpFirstPhraseKind; }

// Swaps 1..4 random pairs of the steps.
void SwapRandomStepPairs(ArpRecord* r) {
  const int32_t pairs = 1 + RandomBelow(kMostPairSwaps);
  for (int32_t i = 0; i < pairs; ++i) {
    // a and b may be the same step, so fewer pairs than drawn may really change places.
    const int32_t a = RandomBelow(uint16_t(r->stepCount));
    const int32_t b = RandomBelow(uint16_t(r->stepCount));
    std::swap(r->steps[a], r->steps[b]);
  }
}

// A phrase reused: exchanged with the alternative when it was before, else
// now and then with some of its steps swapped.
void ReusePhrase(ArpRecord* r, bool isLong) {
  // SwapLeadSteps sets swapped and nothing here clears it, so after the first exchange each reuse
  // alternates between the two phrases. phraseCount above 1 means LayoutPhrase has already filled
  // the alternative.
  if (r->swapped || (isLong && r->phraseCount > 1 && NextRandomBit())) {
    SwapLeadSteps(r);
  } else if (RandomChance1in4()) {
    SwapRandomStepPairs(r);
  }
}

void AddPhraseStep(ArpRecord* r, int32_t length) {
  // Steps past the array's end are dropped. A length of at least 1 keeps the run's position moving
  // forward.
  if (r->stepCount < kArpMostPhraseSteps) r->steps[r->stepCount++] = std::max(1, length);
}

// The fixed rhythm of the last phrase kind: rounds of one length repeated
// two or three times a count, each round a different length.
void MakeFixedRhythm(ArpRecord* r) {
  r->stepCount = 0;
  const int32_t rounds = RandomChance3in4() ? 2 : 1 + RandomBelow(kFixedRhythmMostRounds);
  int32_t length = PickRhythmNoteLength(0);
  for (int32_t round = 0; round < rounds; ++round) {
    // Triplet lengths repeat in threes so that the group closes on a plain length. With draws of 0
    // to 3 the count is 1, 3, 6 or 9 for triplets and 1, 2, 4 or 6 otherwise.
    const int32_t k = IsTripletLength(length) ? 3 : 2;
    const int32_t count = std::max(1, RandomBelow(kFixedRhythmMostRounds) * k);
    for (int32_t i = 0; i < count; ++i) AddPhraseStep(r, length);
    const int32_t previous = length;
    // The redraws are limited, so the next round may still keep the same length when no other one
    // turns up.
    for (int32_t draw = 0; draw < kDifferentLengthDraws && length == previous; ++draw) length = PickRhythmNoteLength(0);
  }
  if (r->stepCount == 0) AddPhraseStep(r, length);
  r->fixedRhythmMade = true;
}

// The index sequence over n sorted pitches for the record's level.
int32_t BuildIndexSequence(const ArpRecord* r, int32_t n, int32_t anchorIndex, uint8_t* sequence) {
  // The entries are indices into the sorted pitches, not pitches. The longest result is 2n - 2
  // entries, which fits the caller's buffer of twice the most chord notes; the caller keeps n at 2
  // or more.
  int32_t length = 0;
  switch (r->level) {
    case 1:
      for (int32_t i = 0; i < n; ++i) sequence[length++] = uint8_t(i);
      break;
    case 3:
      // Up, then back down without repeating the ends.
      for (int32_t i = 0; i < n; ++i) sequence[length++] = uint8_t(i);
      // Four tones give 0 1 2 3 2 1, so the cycle can repeat without sounding either end twice in
      // a row.
      for (int32_t i = n - 2; i > 0; --i) sequence[length++] = uint8_t(i);
      break;
    case 4: {
      // Each other note in turn after the middle one.
      const int32_t middle = n / 2;
      // Four tones have the middle index 2 and give 2 0 2 1 2 3.
      for (int32_t i = 0; i < n; ++i) {
        if (i == middle) continue;
        sequence[length++] = uint8_t(middle);
        sequence[length++] = uint8_t(i);
      }
      break;
    }
    default: {
      // A random walk of n entries: mostly one index up or down, turned back at the ends, with a
      // jump to any index one time in eight. Tones may repeat or be left out.
      int32_t at = RandomBelow(uint16_t(n));
      bool up = true;
      for (int32_t i = 0; i < n; ++i) {
        sequence[length++] = uint8_t(at);
        if (RandomChance1in8()) {
          at = RandomBelow(uint16_t(n));
          continue;
        }
        up = NextRandomBit() != 0;
        int32_t next = at + (up ? 1 : -1);
        if (next < 0 || next >= n) next = at + (up ? -1 : 1);
        at = std::clamp(next, 0, n - 1);
      }
      // These kinds loosen the walk further, but entries that hold the anchor's index keep their
      // place. Without an anchor the index is -1, which no entry equals.
      if (r->kind >= 1 && r->kind <= 7 && r->level == 0) {
        for (int32_t i = 0; i < length; ++i) {
          const int32_t a = RandomBelow(uint16_t(length));
          const int32_t b = RandomBelow(uint16_t(length));
          if (sequence[a] == anchorIndex || sequence[b] == anchorIndex) continue;
          std::swap(sequence[a], sequence[b]);
        }
      }
      break;
    }
  }
  return length;
}

// The pattern entry read for the next step; at each wrap the pattern
// drifts, or without a stored pattern its entries move a little now and
// then.
int32_t NextPatternVelocity(ArpRecord* r, int32_t* position) {
  const int32_t length = std::max(1, r->patternLength);
  // Changes are written back into the pattern, so they add up over the wraps and last into later
  // chords, although each chord starts reading at entry 0 again.
  if (*position >= length) {
    *position = 0;
    for (int32_t i = 0; i < length; ++i) {
      // Zero is a rest. It is skipped here, and sounding entries are clamped to at least 1 below,
      // so a wrap neither wakes a rest nor silences a note.
      if (r->pattern[i] == 0) continue;
      int32_t v = r->pattern[i];
      if (r->drift != 0) {
        v += r->drift;
        // The sign turns in the middle of the pass: entries after the one that reached a bound
        // already move the other way.
        if (v <= r->patternLow || v >= r->patternHigh) r->drift = -r->drift;
      } else if (!r->storedPattern && RandomChance1in4()) {
        v += RandomSigned(kVelocityJitter);
      }
      r->pattern[i] = uint8_t(std::clamp(v, 1, kMostVelocity));
    }
  }
  return r->pattern[(*position)++];
}

// Needs kind and density set in the record. Phrase kinds get a pattern each time; the others need
// a velocity spread and then get one seven times in eight.
void MakeVelocityPattern(ArpRecord* r, bool randomVelocity) {
  const GeneratorSettings& s = gGeneratorSettings;
  const bool use = IsPhraseKind(r->kind) || (s.velocitySpread != 0 && RandomChance7in8());
  r->storedPattern = false;
  r->drift = 0;
  if (use) {
    int32_t u = 0;
    if (randomVelocity) {
      u = 2 + RandomBelow(kArpShapePatternSize);
    } else {
      switch (RandomBelow(5)) {
        case 0: u = RandomBelow(16); break;
        case 1: u = RandomBelow(kArpPatternSize); break;
        case 2:
        case 3: u = 2 + RandomBelow(11); break;
        default: u = 2 + RandomBelow(kArpShapePatternSize); break;
      }
    }
    // Phrase kinds take the full pattern whatever size was drawn, since LayoutPhrase later
    // silences entries by step number.
    if (IsPhraseKind(r->kind)) u = kArpPatternSize;
    // A pattern of no entries would play nothing: it is none.
    if (u > 0) {
      r->patternLength = u;
      r->storedPattern = true;
      if (NextRandomBit()) {
        BuildVelocityContour(r->pattern, u, s.velocityLow, s.velocityHigh);
      } else {
        // The density decides here which entries sound. The plain velocity is a placeholder that
        // ArpeggiateGroup mostly replaces with velocities of the chord.
        for (int32_t i = 0; i < u; ++i) r->pattern[i] = PercentChance(r->density) ? kPlainArpVelocity : 0;
      }
      // A short pattern comes round often, so it is given a drift to vary it. With entries from 60
      // to 80 and no widening, the drift is drawn with the bound (60 - 80 + 127) / 6 = 17; a wider
      // pattern drifts less.
      if (u < kFewPatternEntries) {
        int32_t low = kMostVelocity, high = 0;
        for (int32_t i = 0; i < u; ++i) {
          if (r->pattern[i] == 0) continue;
          low = std::min<int32_t>(low, r->pattern[i]);
          high = std::max<int32_t>(high, r->pattern[i]);
        }
        // Fails when all entries are rests, as low is then still 127 and high 0; such a pattern
        // gets no drift.
        if (high >= low) {
          r->patternLow = std::max(1, low - RandomBelow(kPatternWidening));
          r->patternHigh = std::min(kMostVelocity, high + RandomBelow(kPatternWidening));
          r->drift = RandomSigned(int16_t((r->patternLow - r->patternHigh + kMostVelocity) / kDriftDivisor));
        }
      }
      return;
    }
  }
  // The flat pattern leaves storedPattern false, which lets NextPatternVelocity jitter its entries
  // at the wraps.
  r->patternLength = kArpShapePatternSize;
  std::fill(r->pattern, r->pattern + kArpShapePatternSize, uint8_t(kPlainArpVelocity));
}

// The step list of the chosen shape from base step m.
void MakeShapeSteps(ArpRecord* r, int32_t m) {
  const GeneratorSettings& s = gGeneratorSettings;
  const int32_t variability = s.durationVariability;
  // Without variability the single possible draw is 0, the plain shape. Otherwise a 0 stays plain
  // one time in sixteen and becomes shape 5 the rest of the time.
  const int32_t n = variability == 0 ? 1 : kShapeDraw;
  int32_t o = RandomBelow(uint16_t(n));
  // One redraw makes shapes 2 and 3 rarer for bass tracks without ruling them out.
  if (gCurrentTrack->generatorKind == kTrackTypeBass && (o == 2 || o == 3)) o = RandomBelow(uint16_t(n));
  if (variability == 2 && o == 0) o = RandomBelow(uint16_t(n));
  // For m = 240 and articulation 50, j is 120 * 50 / 100 = 60 and t is 30. The shapes below use j
  // as a floor for their lengths and t as a small unit.
  const int32_t j = MulDivRounded(m / 2, r->articulation, kPercentAll);
  const int32_t t = std::max(1, m / 8);
  if (o == 0 && (variability == 0 || RandomBelow(kPlainShapeDraw) == 1)) {
    r->shape = 0;
    return;  // plain steps of m, as set
  }
  if (o == 0) o = 5;
  r->shape = o;
  // For m = 240 the spread is 360 at variability 2 and 236 otherwise.
  const int32_t spread = std::max(1, m + (variability == 2 ? m / 2 : -kShapeLengthMargin));
  switch (o) {
    case 1: {
      SetArpStepCount(r, 1 + RandomBelow(kMostShapeSteps));
      // The loops run to r->stepCount, not to the number drawn, because SetArpStepCount may have
      // changed it.
      for (int32_t i = 0; i < r->stepCount; ++i) {
        // With the numbers above and variability 1 this gives 62 to 297 clocks, held to m = 240
        // seven times in eight.
        int32_t length = j + 2 + RandomBelow(uint16_t(std::min(spread, int32_t(UINT16_MAX))));
        if (RandomChance7in8()) length = std::min(length, m);
        SetArpStepLength(r, i, length);
      }
      break;
    }
    case 2: {
      SetArpStepCount(r, NextRandomBit() ? 1 + RandomBelow(kMostShapeSteps) : 2 << (RandomBelow(3) + 1));
      const int32_t common = j + 2 + RandomBelow(uint16_t(std::min(spread, int32_t(UINT16_MAX))));
      SetArpStepLength(r, 0, m);
      for (int32_t i = 1; i < r->stepCount; ++i) SetArpStepLength(r, i, common);
      break;
    }
    case 3: {
      // The 0 is deliberate input: SetArpStepCount turns counts below 2 into 8. Otherwise the
      // steps are as many as base steps fit in a whole note, 8 for eighths.
      SetArpStepCount(r, std::min(kMostShapeSteps, NextRandomBit() ? ArpWhole() / m : 0));
      const int32_t common = j + 2 + RandomBelow(uint16_t(std::min(2 * m / 3, int32_t(UINT16_MAX))));
      for (int32_t i = 0; i < r->stepCount; ++i) SetArpStepLength(r, i, common);
      SetArpStepLength(r, RandomBelow(uint16_t(r->stepCount)), m);
      break;
    }
    case 4: {
      SetArpStepCount(r, std::min(kMostShapeSteps, 2 * gClocksPerQuarter / m));
      // The first step falls just short of m, 210 to 239 for m = 240, while the others range from
      // 90 to 299 when j is 60.
      SetArpStepLength(r, 0, RandomBelow(uint16_t(t)) + m - t);
      for (int32_t i = 1; i < r->stepCount; ++i) {
        SetArpStepLength(r, i, t + RandomBelow(uint16_t(std::max(1, m - t))) + j);
      }
      break;
    }
    default: {
      int32_t count = 2 << RandomBelow(3);
      if (count == 2) count = std::max(2, ArpWhole() / m);
      // The floor of the lengths slides while the ceiling stays at m - 1. For m = 240, step 0 lies
      // in 180..239, step 1 in 150..239 and step 2 in 120..239. The reversed form starts from a
      // low floor and raises it; floors below 1 are caught by SetArpStepLength.
      int32_t w = m / 4, d = t;
      if (RandomChance1in8()) {
        w += count * t;
        d = -t;
      }
      SetArpStepCount(r, count);
      for (int32_t i = 0; i < r->stepCount; ++i) {
        const int32_t room = std::max(1, w + i * d);
        SetArpStepLength(r, i, (m - w - i * d) + RandomBelow(uint16_t(std::min(room, int32_t(UINT16_MAX)))));
      }
      break;
    }
  }
}

// How many steps the run takes from the chord's start to its end.
int32_t StepsInRun(const ArpRecord* r) {
  int32_t steps = 0;
  // Counting stops at the most chord notes, since the caller only wants to know how many tones the
  // run could use. A chord of 960 clocks with steps of 240 gives 4.
  for (int32_t at = r->chordStart; at < r->chordEnd && steps < kArpMostChordNotes; ++steps) {
    at += std::max(1, r->steps[steps % std::max(1, r->stepCount)]);
  }
  return steps;
}

// The chord symbol of the marker in force at tick: the last chord-symbol
// marker at or before it; false when there is none.
bool ChordSymbolAt(int32_t tick, ChordSymbol* symbol) {
  int32_t latest = -1;
  for (int32_t i = 0; i < GetMarkerCount(); ++i) {
    const Marker* marker = GetMarker(i);
    // Markers need not be in time order. Of two chord markers at the same tick the one with the
    // higher index wins.
    if (marker->time > tick || marker->time < latest) continue;
    ChordSymbol parsed;
    if (ParseChordSymbol(StringFromPascal(MarkerName(marker)), &parsed) == ChordSymbolResult::kNotAChordSymbol) continue;
    *symbol = parsed;
    latest = marker->time;
  }
  return latest >= 0;
}

// A run longer than its chord takes the tones it lacks from the chord
// marker in force, within the insert range, nearest to the chord's lowest
// note first; n grows by the tones added.
void AddMarkerChordTones(ArpRecord* r, int32_t* n) {
  // Only pitches grows. notes and noteCount stay as they were, so an added tone has no source note
  // and must not be looked up in notes beyond noteCount.
  const GeneratorSettings& s = gGeneratorSettings;
  if (s.insertHigh <= s.insertLow) return;
  const int32_t wanted = std::min(StepsInRun(r), kArpMostChordNotes);
  if (wanted <= *n) return;
  ChordSymbol symbol;
  if (!ChordSymbolAt(r->chordStart, &symbol)) return;
  const NamedIntervalTable* table = FindChordTable(symbol.chordWord & kChordWordTypeMask);
  if (table == nullptr) return;
  const uint16_t mask = ScaleMask(table->table);
  const int32_t lowest = *std::min_element(r->pitches, r->pitches + *n);
  std::vector<int32_t> candidates;
  for (int32_t p = s.insertLow; p <= s.insertHigh; ++p) {
    // The second modulo brings negative differences back into range: pitch 1 over root class 7 is
    // -6, which becomes 6.
    const int32_t interval = ((p - symbol.rootClass) % kSemitonesPerOctave + kSemitonesPerOctave) % kSemitonesPerOctave;
    if (!(mask & (1u << interval))) continue;
    if (std::find(r->pitches, r->pitches + *n, uint8_t(p)) != r->pitches + *n) continue;
    candidates.push_back(p);
  }
  // The sort is stable over ascending candidates, so of two equally distant tones the lower comes
  // first: around 60, 57 goes before 63.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [lowest](int32_t a, int32_t b) { return std::abs(a - lowest) < std::abs(b - lowest); });
  for (size_t i = 0; i < candidates.size() && *n < wanted; ++i) r->pitches[(*n)++] = uint8_t(candidates[i]);
}

}  // namespace

void BuildVelocityContour(uint8_t* pattern, int32_t n, int32_t low, int32_t high) {
  if (high < low) std::swap(low, high);
  // The contour carries on from the velocity the last one ended on.
  auto* note = reinterpret_cast<NoteEvent*>(&gEventTemplate);
  // The template is shared with ArpeggiateGroup, which copies notes into it, so the velocity found
  // here may come from a run played since. One outside the range is replaced by a random start.
  int32_t v = note->velocity;
  if (v < low || v > high) v = RandomBetween(low, high);
  bool down = NextRandomBit() != 0;
  const int32_t widest = std::min<int32_t>((high - low) / 4, UINT16_MAX);
  for (int32_t i = 0; i < n; ++i) {
    // Steps stay below a quarter of the range: for 40..100 they are 0 to 14. From 95, a rise of 10
    // reaches 105, is held at 100 and turns the contour downwards.
    int32_t step = RandomBelow(uint16_t(widest));
    if (down) step = -step;
    const int32_t reached = v + step;
    v = std::clamp(reached, low, high);
    // A bound passed turns the contour round.
    if (reached != v) down = !down;
    pattern[i] = uint8_t(v);
  }
  if (n > 0) note->velocity = uint8_t(v);
}

// The type is stored because ArpeggiateGroup calls this again for each chord: types 0 and 1 give
// the same direction every time, while the default type draws a new one.
void SetArpDirection(ArpRecord* record, int32_t type) {
  record->directionType = type;
  switch (type) {
    case 0: record->direction = kArpDown; break;
    case 1: record->direction = 0; break;
    case 2: record->direction = uint8_t(~record->direction); break;
    default: record->direction = NextRandomBit() ? kArpDown : 0; break;
  }
}

bool IsDottedLength(int32_t length) {
  // The meter is taken at the start of the selection, not at the chord, so one meter decides for
  // the whole pass. With a beat count divisible by 3, dotted lengths are treated like plain ones.
  GetCurrentConductorStateAt(std::max(1, gSelectionStartTick));
  if (gConductorState.beatsPerBar % 3 == 0) return false;
  for (int32_t l = NoteLengthClocks(kDottedHalfIndex); l > 0; l /= 2) {
    if (l == length) return true;
  }
  return false;
}

// Counts below 2 mean 8. For a dotted base the count is rounded up to a power of two, at most 16,
// and small ones are halved: 2 gives 1, 3 or 4 gives 2, 5 to 8 gives 8, and more gives 16.
void SetArpStepCount(ArpRecord* record, int32_t n) {
  if (n < 2) n = kMostShapeSteps;
  if (IsDottedLength(record->baseStep)) {
    int32_t h = 16;
    while (h / 2 >= n) h /= 2;
    if (h < 6) h /= 2;
    n = std::max(1, h);
  }
  record->stepCount = std::min(n, kArpMostSteps);
}

void SetArpStepLength(ArpRecord* record, int32_t index, int32_t length) {
  if (index < 0 || index >= kArpMostSteps) return;
  // A dotted step is followed by its complement, a third of it.
  if ((index & 1) && IsDottedLength(record->baseStep)) length /= 3;
  record->steps[index] = std::max(1, length);
}

// Pitches and notes are swapped together so that they still pair up. Slots holding keep stay where
// they are; -1 matches no pitch and so protects none.
void ShuffleChordNotes(ArpRecord* record, int32_t n, int32_t keep) {
  n = std::min(n, record->noteCount);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = RandomBelow(uint16_t(n));
    const int32_t b = RandomBelow(uint16_t(n));
    if (record->pitches[a] == keep || record->pitches[b] == keep) continue;
    std::swap(record->pitches[a], record->pitches[b]);
    std::swap(record->notes[a], record->notes[b]);
  }
}

int32_t ClampToVelocityRange(int32_t v) {
  const GeneratorSettings& s = gGeneratorSettings;
  // A velocity of at least 1 matters because MIDI reads a note-on with velocity 0 as a note-off. A
  // high bound of 0 stands for no bound.
  int32_t low = std::max<int32_t>(1, s.velocityLow);
  int32_t high = s.velocityHigh == 0 ? kMostVelocity : s.velocityHigh;
  if (high < low) std::swap(low, high);
  return std::clamp(v, low, high);
}

void SwapLeadSteps(ArpRecord* record) {
  int32_t held[kArpMostPhraseSteps];
  const int32_t heldCount = std::min(record->stepCount, kArpMostPhraseSteps);
  std::copy(record->steps, record->steps + heldCount, held);
  // Without an alternative the steps stay in force and are merely copied, so the two phrases are
  // equal afterwards.
  if (record->alternativeCount > 0) {
    std::copy(record->alternative, record->alternative + record->alternativeCount, record->steps);
    record->stepCount = record->alternativeCount;
  }
  std::copy(held, held + heldCount, record->alternative);
  record->alternativeCount = heldCount;
  record->swapped = true;
}

bool LayoutPhrase(int32_t kind, ArpRecord* record, int32_t length, int32_t base) {
  ArpRecord* r = record;
  const GeneratorSettings& s = gGeneratorSettings;
  // The total grows over all phrase chords of the pass. Once it reaches a whole note, every second
  // chord on average counts as long, which favours exchanging or remaking the phrase.
  r->phraseTotal += length;
  const bool isLong = r->phraseTotal >= ArpWhole() && NextRandomBit();
  if (kind == kArpFixedRhythmKind) {
    if (!r->fixedRhythmMade) MakeFixedRhythm(r);
    return true;
  }
  // A phrase may be reused for a chord of another length because ArpeggiateGroup repeats the steps
  // until the chord ends. Equal lengths reuse it unless forced; different ones do so seven times
  // in eight.
  if (r->phraseCount > 0) {
    if (length == r->phraseLength) {
      const bool force = isLong || (s.durationVariability >= 2 && NextRandomBit());
      if (!force) {
        ReusePhrase(r, isLong);
        return true;
      }
    } else if (RandomChance7in8()) {
      ReusePhrase(r, isLong);
      return true;
    }
  }
  // The caller answers false by shuffling the chord and playing the steps already in the record.
  if (length < base || base <= 0) return false;
  // The phrase made before becomes the alternative.
  if (r->phraseCount > 0) {
    std::copy(r->steps, r->steps + std::min(r->stepCount, kArpMostPhraseSteps), r->alternative);
    r->alternativeCount = std::min(r->stepCount, kArpMostPhraseSteps);
  }
  const int32_t halfQuarter = std::max(1, gClocksPerQuarter / 2);
  const int32_t sixteenth = ArpSixteenth();
  const int32_t row = std::clamp(NearestNoteLengthIndex(base), 0, kLongestRowIndex);
  uint32_t rowMask = 0;
  for (int32_t i = 0; i <= kLongestRowIndex; ++i) {
    // The mask has a bit for each length with a weight: row 0 has weights in columns 0, 3 and 6,
    // so its mask is 1 + 8 + 64 = 73.
    if (kPhraseWeights[row][i] != 0) rowMask |= 1u << i;
  }
  r->stepCount = 0;
  int32_t position = 0, previous = base;
  while (position < length && r->stepCount < kArpMostPhraseSteps) {
    // From four steps on, each further round may end the phrase early; the remainder is added to
    // the last step below.
    if (r->stepCount >= kPhraseFreeSteps - 1 && RandomChance1in8()) break;
    const int32_t offset = position % halfQuarter;
    // A new length is drawn for triplet bases, past the sixteenth within an eighth, and otherwise
    // one time in eight. The other branch repeats the previous length, or adds a sixteenth to get
    // from an odd sixteenth back to the eighth.
    if (IsTripletLength(base) || offset > sixteenth || !RandomChance7in8()) {
      const int32_t drawn = NoteLengthClocks(WeightedPick(kPhraseWeights[row], 0, rowMask));
      const int32_t each = std::max(1, drawn);
      int32_t covered = 0;
      // Short lengths repeat until a sixteenth is covered: at 480 clocks per quarter, a drawn 40
      // is laid three times to reach 120.
      do {
        const int32_t step = std::min(each, length - position);
        AddPhraseStep(r, step);
        position += step;
        covered += step;
        previous = each;
      } while (covered < sixteenth && position < length && r->stepCount < kArpMostPhraseSteps);
    } else {
      const int32_t step = std::min(offset == sixteenth ? sixteenth : previous, length - position);
      AddPhraseStep(r, step);
      position += step;
      previous = std::max(1, step);
    }
  }
  if (r->stepCount == 0) AddPhraseStep(r, length);
  const int32_t left = length - position;
  int32_t& last = r->steps[r->stepCount - 1];
  const int32_t lastBefore = last;
  if (left > 0) last += left;
  // Rests: the density leaves some steps silent.
  if (IsPhraseKind(kind) && kind != kArpFixedRhythmKind) {
    // With 8 steps and density 75 this makes 2 draws, which may hit the same step. The zeros stay
    // in the pattern for later phrases, as the code that changes entries skips rests.
    const int32_t rests = MulDivRounded(r->stepCount, kPercentAll - std::clamp(r->density, 0, kPercentAll), kPercentAll);
    for (int32_t i = 0; i < rests; ++i) r->pattern[RandomBelow(uint16_t(r->stepCount))] = 0;
    // A remainder under half the last step silences that step: 40 left after a step of 120 does,
    // 80 does not.
    if (left > 0 && left < lastBefore / 2) r->pattern[r->stepCount - 1] = 0;
  }
  r->patternLength = std::max(r->patternLength, r->stepCount);
  r->phraseLength = length;
  ++r->phraseCount;
  return true;
}

bool ArpeggiateGroup(int32_t step, ArpRecord* record, bool randomVelocity) {
  ArpRecord* r = record;
  const GeneratorSettings& s = gGeneratorSettings;
  // n counts the tones the run uses and may shrink or grow below, while noteCount remains the
  // number of original notes.
  int32_t n = r->noteCount;
  if (n < 2) return false;
  int32_t anchorPitch = -1;
  // Taken before any shuffle or reduction, while all the chord's pitches are still there.
  if (r->anchor) anchorPitch = *std::min_element(r->pitches, r->pitches + n);
  bool laidOut = false, layoutFailed = false;
  if (IsPhraseKind(r->kind)) {
    laidOut = LayoutPhrase(r->kind, r, r->chordEnd - r->chordStart, step);
    if (!laidOut) {
      ShuffleChordNotes(r, n, anchorPitch);
      layoutFailed = true;
    }
  }
  int32_t s0 = step;
  if (!layoutFailed) {
    const bool doubled = r->doubleLength && (r->kind == 0 || laidOut);
    // Makes the first step, or n steps when doubled, fit the chord. A doubled chord of 4 tones
    // with steps of 240 needs 960 clocks; if it lasts 720, it drops to 2 tones and needs 480.
    // Below 4 tones the steps are halved instead, and those halved steps stay in the record for
    // later chords.
    for (;;) {
      const int32_t w = doubled ? n * s0 : s0;
      if (r->chordStart + w <= r->chordEnd) break;
      if (n < 4) {
        s0 /= 2;
        if (s0 == 0) return false;  // too short a chord: it stays as it is
        for (int32_t i = 0; i < r->stepCount; ++i) r->steps[i] = std::max(1, r->steps[i] / 2);
      } else {
        ShuffleChordNotes(r, n, anchorPitch);
        n /= 2;
      }
    }
  }
  // Marking waits until no early return is left, so a chord given up above keeps its notes. All
  // originals are marked, including those whose tones were dropped.
  for (int32_t i = 0; i < r->noteCount; ++i) r->notes[i]->flags |= kEventMarked;
  for (int32_t i = 0; i < r->patternLength && i < kArpPatternSize; ++i) {
    if (r->pattern[i] == 0 || !PercentChance(r->density)) continue;
    r->pattern[i] = RandomChance1in4() ? uint8_t(RandomBetween(s.velocityLow, s.velocityHigh))
                                       : r->notes[i % r->noteCount]->velocity;
  }
  // Comes after the fitting, so that a chord cut down to a few tones can be filled up again when
  // its run has more steps than tones.
  AddMarkerChordTones(r, &n);
  // The pitches in the run's order.
  uint8_t sorted[kArpMostChordNotes];
  std::copy(r->pitches, r->pitches + n, sorted);
  SetArpDirection(r, r->directionType);
  if (r->direction == 0) {
    std::sort(sorted, sorted + n);
  } else {
    std::sort(sorted, sorted + n, [](uint8_t a, uint8_t b) { return a > b; });
  }
  // Stays -1 when there is no anchor or when the reduction dropped it; nothing is rotated then.
  int32_t anchorIndex = -1;
  for (int32_t i = 0; i < n && anchorPitch >= 0; ++i) {
    if (sorted[i] == anchorPitch) anchorIndex = i;
  }
  uint8_t sequence[2 * kArpMostChordNotes];
  const int32_t length = std::max(1, BuildIndexSequence(r, n, anchorIndex, sequence));
  int8_t extras[2 * kArpMostChordNotes][2];
  // -1 in every slot means no extra note.
  std::memset(extras, -1, sizeof extras);
  if (r->notesPerStep > 1) {
    for (int32_t i = 0; i < length; ++i) {
      if (s.chordProbability != kPercentAll && !PercentChance(s.chordProbability)) continue;
      extras[i][0] = int8_t(RandomBelow(uint16_t(n)));
      if (r->notesPerStep == 3) {
        const int32_t second = RandomBelow(uint16_t(n));
        if (second != extras[i][0]) extras[i][1] = int8_t(second);
      }
    }
  }
  if (anchorIndex > 0) {
    // Puts the anchor first and keeps the order of the rest: 72 67 64 60 with the anchor 60
    // becomes 60 72 67 64.
    std::rotate(sorted, sorted + anchorIndex, sorted + n);
    const int32_t low = s.insertLow, high = s.insertHigh;
    // A range wider than an octave holds every pitch class, so moving by octaves ends inside it.
    // In a narrower one a pitch could jump from above the range to below it.
    if (high - low > kSemitonesPerOctave) {
      for (int32_t i = 0; i < n; ++i) {
        int32_t p = sorted[i];
        while (p < low) p += kSemitonesPerOctave;
        while (p > high) p -= kSemitonesPerOctave;
        sorted[i] = uint8_t(std::clamp(p, 0, kMostVelocity));
      }
    }
  }
  // The run, from the chord's start to its end.
  std::memcpy(&gEventTemplate, r->notes[0], sizeof(NoteEvent));
  auto* note = reinterpret_cast<NoteEvent*>(&gEventTemplate);
  // The copied note was marked above. Replacing its flags keeps the mark off the new notes.
  note->flags = kEventSelected;
  note->marker = kEventLongMarker;
  bool emitted = false;
  int32_t at = r->chordStart, k = 0, position = 0, readAt = 0;
  // Steps, pattern and pitch sequence cycle at their own lengths, so they drift against each
  // other. Rests still advance all three. The last step is not cut: steps of 240 in a chord of 900
  // clocks end at 960.
  while (at < r->chordEnd) {
    const int32_t duration = std::max(1, r->steps[k % std::max(1, r->stepCount)]);
    const int32_t entry = NextPatternVelocity(r, &readAt);
    const int32_t index = position % length;
    if (entry != 0) {
      const int32_t pitch = sorted[sequence[index] % n];
      note->time = at;
      note->duration = uint16_t(std::min(duration, int32_t(UINT16_MAX)));
      note->velocity = uint8_t(ClampToVelocityRange(entry));
      note->pitch = uint8_t(pitch);
      if (EmitGeneratedEvent(gEventTemplate) == noErr) emitted = true;
      for (int8_t extra : extras[index]) {
        if (extra < 0) continue;
        int32_t p = sorted[extra % n];
        // An extra equal to the main pitch would only double it, so it moves an octave up or down
        // and is dropped if that leaves 0..127.
        if (p == pitch) p += NextRandomBit() ? kSemitonesPerOctave : -kSemitonesPerOctave;
        if (p < 0 || p > kMostVelocity) continue;
        note->pitch = uint8_t(p);
        EmitGeneratedEvent(gEventTemplate);
      }
    }
    at += duration;
    ++k;
    ++position;
  }
  (void)randomVelocity;
  return emitted;
}

bool ArpeggiateChords(int32_t tableKind) {
  const GeneratorSettings& s = gGeneratorSettings;
  ArpRecord r;
  if (tableKind == kArpeggiatorTwo) {
    r.kind = RandomBelow(4) + 1;
  } else if (tableKind == kPhraseArpeggiator) {
    r.kind = RandomBelow(5) + kArpFirstPhraseKind;
  }
  int32_t b = RandomBelow(4);
  const bool randomVelocity = NextRandomBit() != 0;
  const int32_t c = RandomBelow(kArpLevelDraw);
  // Draws 5 and 6 fold onto levels 3 and 4, which makes these twice as likely as 0, 1 and 2.
  r.level = c < kArpLevels ? c : c - 2;
  if (gCurrentTrack->generatorKind == kTrackTypeBass) {
    int32_t g = kBassAnchorDraw;
    if (r.kind >= 1) {
      g = kBassChordAnchorDraw;
      b &= 1;
    }
    // For plain bass the anchor is set 7 times in 8 at level 0 and 3 in 4 at other levels; for the
    // chord kinds it is 5 in 6 and 2 in 3.
    r.anchor = RandomBelow(uint16_t(r.level != 0 ? g / 2 : g)) != 0;
  } else if (r.kind >= 1) {
    r.notesPerStep = 2 + NextRandomBit();
  }
  BeginGeneratorOutput();
  // Levels 3 and 4 already move both ways in their sequence, so they mostly settle for one fixed
  // direction.
  if (r.level > 2 && (b == 2 || b == 3) && RandomChance7in8()) b = 1 - NextRandomBit();
  SetArpDirection(&r, b == 2 ? 3 : b);
  r.doubleLength = RandomChance1in8();
  const int32_t sixteenth = ArpSixteenth();
  // At 480 clocks per quarter this is 60 - 3 = 57 clocks, a little less than a thirty-second.
  const int32_t gap = sixteenth / 2 - sixteenth / 32;
  const int32_t m = std::max(1, PickRhythmNoteLength(s.allowedLengths));
  r.baseStep = m;
  r.density = std::max(1, RandomBetween(s.densityFrom, s.densityTo));
  r.articulation = s.articulation;
  // These are the steps the plain shape keeps: m alone, or for a dotted 360 the pair 360 and 120.
  SetArpStepLength(&r, 0, m);
  SetArpStepLength(&r, 1, m);
  r.stepCount = IsDottedLength(m) ? 2 : 1;
  MakeShapeSteps(&r, m);
  ClearRunningSlotFlags(kArpShapeBits);
  // Shape is stored plus one, so that the plain shape 0 differs from no shape at all.
  MarkRunningSlotFlags(uint8_t((r.shape + 1) << kArpShapeShift));
  MakeVelocityPattern(&r, randomVelocity);

  bool produced = false;
  auto closeChord = [&]() {
    if (r.noteCount > 0 && ArpeggiateGroup(m, &r, randomVelocity)) produced = true;
    r.noteCount = 0;
  };
  ForEachEventInRange([&](TrackEvent* e, int32_t t) {
    if (!IsAcceptedGeneratorNote()) return;
    NoteEvent* note = AsNote(e);
    // The distance is measured from the chord's first note, not from the one before, so a slow
    // roll cannot stretch a chord without end.
    const bool joins = r.noteCount > 0 && t - r.chordStart <= gap && r.noteCount < kArpMostChordNotes;
    if (!joins) closeChord();
    // A note under a thirty-second ends the chord and stays in the track as it is.
    if (note->duration < sixteenth / 2) {
      closeChord();
      return;
    }
    if (r.noteCount == 0) {
      r.chordStart = t;
      r.chordEnd = t;
    }
    r.notes[r.noteCount] = note;
    r.pitches[r.noteCount] = note->pitch;
    ++r.noteCount;
    r.chordEnd = std::max(r.chordEnd, t + note->duration);
    r.lastNoteTime = t;
  });
  // The last chord has no later note to close it.
  closeChord();
  // By now the pointers in r.notes have been used for the last time, so the events they point to
  // can go.
  RemoveMarkedEvents();
  FlushGeneratorOutput();
  if (produced && s.articulation == kPercentAll && RandomChance1in4() && RandomChance1in4()) {
    DurationParameters parameters{};
    parameters.mode = kDurationScaleTo;
    parameters.chordWindow = uint8_t(std::max(1, sixteenth / 4));
    ChangeTrackDurations(&parameters);
  }
  if (!produced) ClearRunningSlotFlags(kArpShapeBits);
  return produced;
}
