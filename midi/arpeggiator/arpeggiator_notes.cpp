// The note choice of one arpeggiator step. Runs on the clock thread: fixed
// arrays only.
#include "midi/arpeggiator/arpeggiator_notes.h"

#include <algorithm>

#include "core/arithmetic.h"
#include "core/note_names.h"
#include "midi/arpeggiator/arpeggiator_record.h"

namespace {

// The held tones a step's selection takes, as indexes into the tones, and
// the octave each is raised by.
struct ChosenTones {
  int32_t count = 0;
  int32_t index[kArpToneCapacity] = {};
  int32_t octaves[kArpToneCapacity] = {};
  // A tone past kArpToneCapacity is dropped, so the arrays cannot overrun. Duplicates are not
  // looked for here; FillTone checks for them before it adds.
  void Add(int32_t i, int32_t up = 0) {
    if (count < kArpToneCapacity) {
      index[count] = i;
      octaves[count++] = up;
    }
  }
};

constexpr int32_t kStepToneMaskBits = 16;

// Diatonic steps on a chromatic page: the semitones of d degrees up (the
// columns) from a tone the row's semitones above the root.
constexpr int8_t kDiatonicOffsets[kSemitonesPerOctave][kSemitonesPerOctave] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 1, 2, 3, 3, 5, 6, 6, 8, 8, 9, 11},
    {0, 1, 2, 3, 3, 5, 6, 7, 8, 9, 10, 10}, {0, 1, 2, 3, 3, 5, 6, 6, 7, 8, 9, 11},
    {0, 1, 1, 3, 3, 5, 6, 7, 8, 8, 10, 10}, {0, 1, 2, 3, 4, 6, 6, 7, 8, 9, 10, 11},
    {0, 1, 2, 3, 3, 5, 6, 6, 8, 8, 9, 11},  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10},
    {0, 1, 2, 3, 3, 5, 6, 6, 7, 8, 9, 11},  {0, 1, 2, 3, 3, 5, 6, 7, 8, 8, 10, 10},
    {0, 1, 2, 3, 3, 5, 6, 6, 8, 9, 9, 11},  {0, 1, 1, 3, 3, 5, 6, 6, 7, 8, 10, 10},
};
// A fifth up the circle of fifths.
constexpr int32_t kFifthSemitones = 7;
// A scale's bytes: its degree count, then at most this many sizes.
constexpr int32_t kScaleMostDegrees = 15;

// The % of C++ keeps the sign of n, so the second round brings negatives into 0 to 11: -1 gives
// -1, then 11.
int32_t PitchClass(int32_t n) { return (n % kSemitonesPerOctave + kSemitonesPerOctave) % kSemitonesPerOctave; }

// n / d rounded down.
int32_t FloorDivide(int32_t n, int32_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

bool IsChosen(const ChosenTones& chosen, int32_t tone) {
  for (int32_t i = 0; i < chosen.count; ++i)
    if (chosen.index[i] == tone) return true;
  return false;
}

// One bit of a tone mask past the n held tones, by the page's order of
// chord tones; a tone already chosen is never added twice.
void FillTone(uint8_t order, int32_t n, ArpChordWalk* walk, ChosenTones* chosen) {
  // In this order each extra bit means the top tone, added once at most, and the walk stays where
  // it is.
  if (order == kToneOrderFill) {
    if (!IsChosen(*chosen, n - 1)) chosen->Add(n - 1);
    return;
  }
  if (order != kToneOrderUp && order != kToneOrderUpDown) return;
  // A full up-and-down round takes 2n - 2 moves, so 2n tries reach each held tone from any
  // starting place. When all are chosen already, the loop runs out and the bit adds nothing.
  for (int32_t tries = 0; tries < 2 * n; ++tries) {
    // The walk may come from a step that had more tones held, so its index is brought back into
    // the present chord first. The clamp needs n of at least 1.
    int32_t tone = std::clamp(walk->index, 0, n - 1);
    if (order == kToneOrderUp) {
      walk->index = tone + 1 < n ? tone + 1 : 0;
    } else {
      // Turns at either end, the end tone once.
      if (n > 1 && (tone + walk->direction < 0 || tone + walk->direction >= n)) walk->direction = -walk->direction;
      walk->index = n > 1 ? tone + walk->direction : 0;
    }
    if (!IsChosen(*chosen, tone)) {
      chosen->Add(tone);
      return;
    }
  }
}

// Needs n of at least 1, since the random pick divides by n and the top tone is n - 1;
// ChooseStepNotes returns before this call when no tone is held. The selection may still end up
// empty.
void ChooseTones(const StepContext& context, const uint8_t* step, int32_t n, ChosenTones* chosen) {
  const uint8_t method = context.page[kPageMethodAt];
  auto all = [&] {
    for (int32_t i = 0; i < n; ++i) chosen->Add(i);
  };
  auto one = [&] { chosen->Add(int32_t((context.random >> kRandomPickShift) % uint32_t(n))); };
  switch (step[kStepSelectionAt]) {
    case kToneNormal:
      // The chord methods sound the whole chord on a normal step. Under the other methods the
      // caller's nextToneIndex names one tone: a negative index chooses none, and one past a
      // shrunken chord takes the top tone.
      if (method == kArpMethodChords || method == kArpMethodChordsStaggered) {
        all();
      } else if (context.nextToneIndex >= 0) {
        chosen->Add(std::min(context.nextToneIndex, n - 1));
      }
      break;
    case kToneChord: all(); break;
    case kToneLow: chosen->Add(0); break;
    case kToneHigh: chosen->Add(n - 1); break;
    case kToneRandom:
      if ((context.random & kRandomChordBit) != 0) {
        const uint32_t mask = (context.random >> kRandomMaskShift) & kRandomMaskBits;
        for (int32_t i = 0; i < n && i < kMidiDataBits; ++i)
          if ((mask & (1u << i)) != 0) chosen->Add(i);
      }
      // Reached with nothing chosen when the chord bit is clear or when the random mask hit none
      // of the held tones; one tone is picked so that the step still sounds.
      if (chosen->count == 0) one();
      break;
    case kToneRandomSingle: one(); break;
    case kToneInversions: {
      const uint8_t skip = step[kStepSkipMaskAt];
      const uint8_t up = step[kStepOctaveUpMaskAt];
      for (int32_t i = 0; i < n; ++i) {
        // Tones from kArpMaskedTones up have no bit in either mask, so they are played unraised
        // and cannot be skipped.
        const bool masked = i < kArpMaskedTones;
        if (masked && (skip & (1u << i)) != 0) continue;
        chosen->Add(i, masked && (up & (1u << i)) != 0 ? 1 : 0);
      }
      break;
    }
    default: {
      // Bits below n name held tones directly; the higher ones go through FillTone. With 3 tones
      // held, bits 0 and 4 set and the fill order, tones 0 and 2 are chosen.
      const uint16_t mask = uint16_t(StepWord(step, kStepTonesAt));
      for (int32_t i = 0; i < n && i < kStepToneMaskBits; ++i)
        if ((mask & (1u << i)) != 0) chosen->Add(i);
      const uint8_t order = uint8_t((context.page[kPageToneOptionsAt] & kPageToneOrderMask) >> kPageToneOrderShift);
      ArpChordWalk ownWalk;
      // A walk supplied by the context is advanced in place, so its position can carry over to
      // later steps; the local one starts afresh at each call.
      ArpChordWalk* walk = context.chordWalk != nullptr ? context.chordWalk : &ownWalk;
      for (int32_t i = n; i < kStepToneMaskBits; ++i)
        if ((mask & (1u << i)) != 0) FillTone(order, n, walk, chosen);
      break;
    }
  }
}

}  // namespace

// Bounces or wraps at the ends, turning *direction for the two up-down methods. Four steps run 0 1
// 2 3 2 1 0 with kArpMethodUpDown and 0 1 2 3 3 2 1 0 0 with kArpMethodUpDownEdges. A single step
// must return early, because a bounce from it would give -1.
int32_t NextStepIndex(uint8_t method, int32_t step, int32_t count, int32_t* direction) {
  if (count <= 1) return 0;
  const int32_t next = step + *direction;
  if (next >= 0 && next < count) return next;
  switch (method) {
    case kArpMethodUpDown:
      *direction = -*direction;
      return step + *direction;
    case kArpMethodUpDownEdges:
      *direction = -*direction;
      return step;
    default:
      return next < 0 ? count - 1 : 0;
  }
}

// A pitch already present keeps its first velocity, and a pitch beyond the capacity is ignored.
// Tones are appended in order of arrival.
void AddTone(ArpTones* tones, uint8_t pitch, uint8_t velocity) {
  if (tones->count >= kArpToneCapacity) return;
  for (int32_t i = 0; i < tones->count; ++i)
    if (tones->pitch[i] == pitch) return;
  tones->pitch[tones->count] = pitch;
  tones->velocity[tones->count++] = velocity;
}

// Each velocity moves with its pitch. The low and high selections take the first and last tone, so
// they mean lowest and highest once this order holds.
void SortTones(ArpTones* tones) {
  // Insertion sort: a few dozen tones at most, and no allocation.
  for (int32_t i = 1; i < tones->count; ++i) {
    const uint8_t pitch = tones->pitch[i];
    const uint8_t velocity = tones->velocity[i];
    int32_t j = i;
    for (; j > 0 && tones->pitch[j - 1] > pitch; --j) {
      tones->pitch[j] = tones->pitch[j - 1];
      tones->velocity[j] = tones->velocity[j - 1];
    }
    tones->pitch[j] = pitch;
    tones->velocity[j] = velocity;
  }
}

// Returns the semitones to add to the tone. Without a scale or the diatonic flag, pitch is
// semitones already; otherwise it counts degrees. With sizes 2 2 1 2 2 2 1, root 0 and tone 64,
// pitch 2 walks to 4 above the root, then adds 1 and 2: the result is 3, giving 67.
int32_t StepPitchSemitones(int32_t tone, int32_t pitch, int32_t root, const uint8_t* scale, bool diatonic) {
  const int32_t degrees = scale != nullptr ? std::min<int32_t>(scale[0], kScaleMostDegrees) : 0;
  // Pitch 0 leaves the tone alone even when it lies between two degrees, where the walk below
  // would pull it down to the lower one.
  if (pitch == 0 || (degrees == 0 && !diatonic)) return pitch;
  const int32_t m = degrees != 0 ? degrees : kSemitonesPerOctave;
  // Rounding down keeps d within 0 to m - 1 for downward steps too: with 7 degrees, pitch -1
  // becomes octave -1 and degree 6.
  const int32_t octaves = FloorDivide(pitch, m);
  const int32_t d = pitch - octaves * m;
  const int32_t w = PitchClass(tone - root);
  int32_t offset = d;
  if (m == kSemitonesPerOctave) {
    if (diatonic) offset = kDiatonicOffsets[w][d];
  } else {
    // The degrees up to the tone's place (one back when the tone lies
    // between two), then d more; a scale of empty degrees counts nothing.
    const uint8_t* sizes = scale + 1;
    int32_t sum = 0;
    int32_t i = 0;
    while (sum < w && i < kSemitonesPerOctave * m) sum += sizes[i++ % m];
    // With sizes 2 2 1 and w of 3, the sum passes to 4 and goes back to 2; i goes back with it, so
    // the next degree counted is again the second size.
    if (sum > w) sum -= sizes[--i % m];
    for (int32_t k = 0; k < d; ++k) sum += sizes[i++ % m];
    offset = sum - w;
  }
  // Every m degrees count as 12 semitones here, whatever the scale's sizes add up to.
  return offset + kSemitonesPerOctave * octaves;
}

// Each position is one fifth further: 0 gives 0, 1 gives 7, and 2 gives 14, which wraps to 2.
int32_t KeyRootPitchClass(uint8_t keyByte) {
  return PitchClass(kFifthSemitones * int32_t(keyByte & kKeyPositionMask));
}

// A high of 0 stands for the top pitch, and a low above high turns folding off. Otherwise the
// pitch moves by the fewest octaves that clear the limit it crossed: 45 with a low of 60 rises two
// octaves to 69.
int32_t FoldIntoRange(int32_t pitch, int32_t low, int32_t high) {
  if (high == 0) high = kTopPitch;
  if (low <= high) {
    if (pitch < low) {
      pitch += kSemitonesPerOctave * ((low - pitch - 1) / kSemitonesPerOctave + 1);
    } else if (pitch > high) {
      pitch -= kSemitonesPerOctave * ((pitch - high - 1) / kSemitonesPerOctave + 1);
    }
  }
  return std::clamp(pitch, 0, kTopPitch);
}

// A step velocity of 0 leaves the played one in force, as does a mode other than these two.
// Relative takes the mean, so 100 and 61 give 80. A negative result becomes 0, which
// ChooseStepNotes treats as no note.
uint8_t StepVelocity(int32_t stepVelocity, int32_t played, uint8_t mode) {
  int32_t velocity = played;
  if (stepVelocity != 0) {
    if (mode == kArpVelocityRelative) {
      velocity = (stepVelocity + played) / 2;
    } else if (mode == kArpVelocityAbsolute) {
      velocity = stepVelocity;
    }
  }
  return uint8_t(std::clamp(velocity, 0, kMidiDataMask));
}

int32_t NoteLength(uint8_t code, int32_t length, const StepContext& context) {
  int32_t ticks = length;
  if (code >= 1 && code <= kStepDurationLongest) {
    ticks = MulDivRounded(length, code, kStepDurationSixteenths);
  } else if (code == kStepLegato) {
    // Legato holds until one tick before the pattern and its chain rest end: length and baseLength
    // 120 at step 1 of 4 with no rest give 120 + 240 - 1 = 359.
    ticks = length + context.baseLength * (context.stepCount - context.step - 1) + context.chainRestLength - 1;
  }
  return std::max(ticks, 1);
}

int32_t StepFlamPercent(const uint8_t* page, const uint8_t* step, int32_t stepIndex) {
  // A step's own flam is taken as it stands; the alternation below applies to the page's value
  // alone.
  if ((step[kStepFlagsAt] & kStepFlamOverride) != 0) return std::clamp<int32_t>(StepWord(step, kStepFlamAt), -99, 99);
  const int32_t flam = int8_t(page[kPageFlamAt]);
  const bool turned = (page[kPageFlagsAt] & kPageFlagAltFlam) != 0 && stepIndex % 2 == 1;
  return turned ? -flam : flam;
}

// Writes at most kArpStepNoteCapacity notes to the caller's array and returns their count. Tones
// are chosen first, then each passes through emit, which settles velocity, range and duplicates.
int32_t ChooseStepNotes(const StepContext& context, const ArpTones& tones, ArpNote* notes) {
  const uint8_t* step = ArpStep(context.page, context.step);
  const uint8_t code = step[kStepDurationCodeAt];
  const int32_t n = tones.count;
  // Leaving before ChooseTones also keeps the chord walk from advancing on rests and ties.
  if (code == kStepRest || code == kStepTie || n == 0) return 0;
  ChosenTones chosen;
  ChooseTones(context, step, n, &chosen);
  const uint8_t extraTone = step[kStepExtraToneAt];
  // extraTone counts from 1, with 0 meaning none. The -1 marks its absence, and a sum below 0 is
  // treated the same way.
  const int32_t extraPitch = extraTone != 0 && n >= extraTone ? tones.pitch[extraTone - 1] + int8_t(step[kStepExtraIntervalAt]) : -1;
  if (chosen.count == 0 && extraPitch < 0) return 0;

  // Velocities can cycle at a length of their own: with 3 velocity steps, step 4 reads those of
  // step 1.
  const uint8_t velocitySteps = context.page[kPageVelocityStepsAt];
  const uint8_t* velocityStep =
      ArpStep(context.page, velocitySteps != 0 ? context.step % velocitySteps : context.step);
  const int16_t stepVelocity = StepWord(velocityStep, kStepVelocityAt);
  const uint8_t mode = context.page[kPageVelocityModeAt];
  const int32_t length = NoteLength(code, context.stepLength + context.followingLengths, context);
  const bool staggered = context.page[kPageMethodAt] == kArpMethodChordsStaggered;
  const int32_t offset = context.hasRunPitch ? context.runPitch : StepWord(step, kStepPitchAt);
  const bool fixedPitch = (step[kStepFlagsAt] & kStepFixedPitch) != 0;

  int32_t count = 0;
  int32_t chosenIndex = 0;  // of the notes chosen, sounded or not
  auto emit = [&](int32_t pitch, uint8_t played) {
    // The 2nd to 5th note may have a velocity of its own; the others, and
    // those without, take the step's.
    const int32_t own = chosenIndex >= 1 && chosenIndex <= kStepNoteVelocityCount
                            ? velocityStep[kStepNoteVelocitiesAt + size_t(chosenIndex - 1)]
                            : 0;
    // Counted before any early return, so a dropped note still uses up its place and later notes
    // keep their own velocities.
    ++chosenIndex;
    if (count >= kArpStepNoteCapacity) return;
    const uint8_t velocity = StepVelocity(own != 0 ? own : stepVelocity, played, mode);
    // In MIDI a note-on with velocity 0 acts as a note-off, so such a note is left out.
    if (velocity == 0) return;
    const int32_t folded = FoldIntoRange(pitch, context.outLow, context.outHigh);
    // Folding can bring two tones onto one pitch; the first keeps it, with its velocity and
    // length.
    for (int32_t i = 0; i < count; ++i)
      if (notes[i].pitch == folded) return;
    // Staggered notes each get one tick less than the one before, such as 24, 23, 22, but at least
    // 1.
    notes[count] = {uint8_t(folded), velocity, staggered ? std::max(length - count, 1) : length};
    ++count;
  };
  if (fixedPitch) {
    // The step plays its own note, at the first chosen tone's velocity.
    emit(offset, tones.velocity[chosen.count > 0 ? chosen.index[0] : 0]);
    return count;
  }
  // A run's pitch is already semitones; a step's own counts the page's way.
  const bool diatonic = (context.page[kPageFlagsAt] & kPageFlagDiatonic) != 0;
  auto moved = [&](int32_t tone) {
    return context.hasRunPitch ? tone + offset
                               : tone + StepPitchSemitones(tone, offset, context.root, context.pageScale, diatonic);
  };
  for (int32_t i = 0; i < chosen.count; ++i) {
    const int32_t t = chosen.index[i];
    emit(moved(tones.pitch[t] + kSemitonesPerOctave * chosen.octaves[i]), tones.velocity[t]);
  }
  // Emitted last, so it takes the per-note velocity place after the chosen tones; its played
  // velocity is that of the held tone it is built on.
  if (extraPitch >= 0) emit(moved(extraPitch), tones.velocity[extraTone - 1]);
  return count;
}
