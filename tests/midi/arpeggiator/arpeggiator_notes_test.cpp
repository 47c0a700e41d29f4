// What one arpeggiator step sounds: the tones its selection takes, its
// additional note, a fixed pitch, the fold into the output range, the
// velocity modes, the duration codes and the flam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "midi/arpeggiator/arpeggiator_notes.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "core/note_names.h"
#include "platform/bytes.h"

namespace {

// 96 is a multiple of 16, so every sixteenth-based duration code comes out whole: (96 * code + 8)
// / 16 is exactly 6 * code.
constexpr int32_t kStep = 96;
// Kept in ascending order, because the expectations use a tone's place here as its index: tone 0
// is 48 and tone 3 is 60.
constexpr uint8_t kHeld[] = {48, 52, 55, 60};  // C E G C
constexpr uint8_t kHeldVelocity = 80;

// Each test starts from a freshly built page and four held tones. Within one test the page keeps
// what earlier cases wrote, so a loop over cases must set every field its cases differ in.
class StepNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clear has to come first, since it would wipe the step count and method set below it.
    std::memset(page_, 0, sizeof page_);
    page_[kPageStepCountAt] = 4;
    page_[kPageMethodAt] = kArpMethodUp;
    for (uint8_t pitch : kHeld) AddTone(&tones_, pitch, kHeldVelocity);
  }
  // Points into page_ at step 0, the step Pitches() plays, so whatever is written here shows in
  // the next Pitches() call.
  uint8_t* Step() { return ArpStep(page_, 0); }
  // Step `step` of four, of kStep ticks, the whole output range.
  StepContext Context(int32_t step, int32_t following = 0, int32_t nextTone = -1, uint32_t random = 0) const {
    // The braces give the fields not assigned below a defined start. Tests that need a scale, a
    // root, a run pitch or a chord walk set it on the returned context.
    StepContext context{};
    context.page = page_;
    context.step = step;
    context.stepCount = 4;
    context.stepLength = kStep;
    context.baseLength = kStep;
    context.followingLengths = following;
    context.outHigh = 127;
    context.nextToneIndex = nextTone;
    context.random = random;
    return context;
  }
  // Plays step 0 and returns the pitches in the order ChooseStepNotes wrote them, which the tests
  // compare as well. Tests that leave nextTone at -1 use selections whose result does not depend
  // on the walk's tone.
  std::vector<int32_t> Pitches(int32_t nextTone = -1, uint32_t random = 0) {
    const StepContext context = Context(0, 0, nextTone, random);
    ArpNote notes[kArpStepNoteCapacity];
    const int32_t n = ChooseStepNotes(context, tones_, notes);
    std::vector<int32_t> pitches;
    for (int32_t i = 0; i < n; ++i) pitches.push_back(notes[i].pitch);
    return pitches;
  }
  uint8_t page_[kArpPageSize];
  ArpTones tones_;
};

TEST_F(StepNotes, EachSelectionTakesItsTones) {
  struct Case {
    const char* what;
    uint8_t selection;
    // Bit i stands for the i-th held tone from the lowest: 5 is bits 0 and 2, hence 48 and 55, and
    // 8 is bit 3, hence 60.
    int16_t mask;
    // Both masks number the tones as the tone mask does. In the second inversion skip 8 drops 60,
    // and up 3 raises 48 and 52 to 60 and 64. The notes stay in tone order, so 55 comes last
    // although it is the lowest.
    uint8_t skip, up;
    std::vector<int32_t> pitches;
  };
  const Case cases[] = {
      {"normal: the walk's tone", kToneNormal, 0, 0, 0, {55}},
      {"chord", kToneChord, 0, 0, 0, {48, 52, 55, 60}},
      {"low note", kToneLow, 0, 0, 0, {48}},
      {"high note", kToneHigh, 0, 0, 0, {60}},
      {"tones 1+3 (mask 5)", kToneMask, 5, 0, 0, {48, 55}},
      {"tone 4 only (mask 8)", kToneMask, 8, 0, 0, {60}},
      {"first inversion: tone 1 an octave up", kToneInversions, 0, 0, 1, {60, 52, 55}},
      {"second inversion, tone 4 not played", kToneInversions, 0, 8, 3, {60, 64, 55}},
  };
  for (const Case& c : cases) {
    Step()[kStepSelectionAt] = c.selection;
    SetStepWord(Step(), kStepTonesAt, c.mask);
    Step()[kStepSkipMaskAt] = c.skip;
    Step()[kStepOctaveUpMaskAt] = c.up;
    // Index 2 is the walk's tone, 55; only the normal selection takes it.
    EXPECT_EQ(Pitches(2), c.pitches) << c.what;
  }
}

TEST_F(StepNotes, RandomSelectionsStayWithinTheHeldTones) {
  for (uint8_t selection : {kToneRandom, kToneRandomSingle}) {
    Step()[kStepSelectionAt] = selection;
    // The last value has its top bit set, so an index worked out through a signed number could
    // turn negative and miss the held tones.
    for (uint32_t random : {0u, 1u, 0xFFu, 0x12345u, 0xDEADBEEFu}) {
      const std::vector<int32_t> pitches = Pitches(-1, random);
      // An empty result would let the loop over the pitches pass without checking anything.
      ASSERT_FALSE(pitches.empty());
      if (selection == kToneRandomSingle) EXPECT_EQ(pitches.size(), 1u);
      for (int32_t p : pitches) EXPECT_NE(std::find(std::begin(kHeld), std::end(kHeld), p), std::end(kHeld)) << p;
    }
  }
}

TEST_F(StepNotes, AnAdditionalNoteNeedsItsToneHeld) {
  Step()[kStepSelectionAt] = kToneLow;
  Step()[kStepExtraToneAt] = 2;     // the second tone
  Step()[kStepExtraIntervalAt] = 7; // a fifth above it
  // The additional note counts among the held tones, not the selected ones: the low selection
  // takes 48 alone, yet tone 2 is found at 52 and gives 59 after it.
  EXPECT_EQ(Pitches(), (std::vector<int32_t>{48, 52 + 7}));
  Step()[kStepExtraToneAt] = 5;     // only four tones held
  // The interval is still 7 here, so it is the tone number past the held four that drops the note;
  // it does not wrap round to tone 1.
  EXPECT_EQ(Pitches(), std::vector<int32_t>{48});
}

TEST_F(StepNotes, OffsetsFixedPitchesAndTheOutputRange) {
  Step()[kStepSelectionAt] = kToneLow;
  SetStepWord(Step(), kStepPitchAt, 7);
  EXPECT_EQ(Pitches(), std::vector<int32_t>{55});
  // The flag changes how the same pitch field is read: 60 is now the pitch itself, not an offset
  // that would give 48 + 60 = 108.
  Step()[kStepFlagsAt] = kStepFixedPitch;
  SetStepWord(Step(), kStepPitchAt, 60);
  EXPECT_EQ(Pitches(), std::vector<int32_t>{60}) << "a fixed pitch whatever is held";

  struct Fold {
    int32_t pitch, low, high, folded;
  };
  for (const Fold& f : {Fold{20, 36, 127, 44}, Fold{100, 0, 84, 76}, Fold{60, 36, 84, 60}, Fold{35, 36, 0, 47},
                        Fold{127, 0, 60, 55}}) {
    // By whole octaves: the least number of octaves that reaches the range.
    int32_t expected = f.pitch;
    // A high limit of 0 means no limit. Taken literally, it would drag the 47 reached from 35 down
    // again, to -1.
    const int32_t high = f.high == 0 ? 127 : f.high;
    while (expected < f.low) expected += 12;
    while (expected > high) expected -= 12;
    // Checks the loops against the hand-written column first, so a mistake in the expectation is
    // told apart from one in FoldIntoRange.
    EXPECT_EQ(expected, f.folded);
    EXPECT_EQ(FoldIntoRange(f.pitch, f.low, f.high), f.folded) << f.pitch;
  }
}

TEST_F(StepNotes, VelocitiesAndLengths) {
  struct Velocity {
    int32_t step, played;
    uint8_t mode;
  };
  for (const Velocity& v : {Velocity{100, 50, kArpVelocityRelative}, Velocity{100, 50, kArpVelocityAbsolute},
                            Velocity{100, 50, kArpVelocityKey}, Velocity{0, 50, kArpVelocityAbsolute},
                            Velocity{127, 127, kArpVelocityRelative}, Velocity{200, 0, kArpVelocityAbsolute}}) {
    // A step velocity of 0 means the step has none, so 0 with 50 gives 50 even in absolute mode.
    // Relative mode takes the mean: (100 + 50) / 2 = 75.
    int32_t expected = v.step == 0 ? v.played
                       : v.mode == kArpVelocityRelative ? (v.step + v.played) / 2
                       : v.mode == kArpVelocityAbsolute ? v.step
                                                        : v.played;
    // Needed by the absolute 200, which has to come out as 127, the highest MIDI velocity.
    expected = std::min(expected, 127);
    EXPECT_EQ(StepVelocity(v.step, v.played, v.mode), expected) << v.step << " " << v.played << " " << int(v.mode);
  }
  const StepContext context = Context(1);
  for (uint8_t code = 1; code <= kStepDurationLongest; ++code)
    EXPECT_EQ(NoteLength(code, kStep, context), (kStep * code + 8) / 16) << int(code);
  EXPECT_EQ(NoteLength(8, kStep, context), 48);
  EXPECT_EQ(NoteLength(kStepDurationFull, kStep, context), kStep);
  // Legato: the rest of the page from step 1 of 4, less one tick.
  EXPECT_EQ(NoteLength(kStepLegato, kStep, context), 3 * kStep - 1);
}

TEST_F(StepNotes, RestsTiesAndTheStaggeredChord) {
  Step()[kStepSelectionAt] = kToneChord;
  Step()[kStepDurationCodeAt] = kStepRest;
  EXPECT_TRUE(Pitches().empty());
  Step()[kStepDurationCodeAt] = kStepTie;
  EXPECT_TRUE(Pitches().empty());
  Step()[kStepDurationCodeAt] = kStepDurationFull;
  // With the normal selection four notes can only come from the method, which sounds every held
  // tone.
  page_[kPageMethodAt] = kArpMethodChordsStaggered;
  Step()[kStepSelectionAt] = kToneNormal;
  // The second argument is the length of the ties that follow, one more step, so the lengths run
  // 192, 191, 190, 189.
  const StepContext context = Context(0, kStep);
  ArpNote notes[kArpStepNoteCapacity];
  ASSERT_EQ(ChooseStepNotes(context, tones_, notes), 4);
  // The step and the tie after it, each note a tick shorter than the one
  // before.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(notes[i].length, 2 * kStep - i) << i;
}

TEST_F(StepNotes, FlamOverridesAndAltFlam) {
  page_[kPageFlamAt] = uint8_t(int8_t(20));
  EXPECT_EQ(StepFlamPercent(page_, ArpStep(page_, 0), 0), 20);
  EXPECT_EQ(StepFlamPercent(page_, ArpStep(page_, 1), 1), 20);
  page_[kPageFlagsAt] = kPageFlagAltFlam;
  EXPECT_EQ(StepFlamPercent(page_, ArpStep(page_, 1), 1), -20) << "odd steps the other way";
  uint8_t* step = ArpStep(page_, 1);
  // The alternating flag is still set and step 1 is odd, so -75 would come back as 75 if the
  // override were turned round too.
  step[kStepFlagsAt] = kStepFlamOverride;
  SetStepWord(step, kStepFlamAt, -75);
  EXPECT_EQ(StepFlamPercent(page_, step, 1), -75) << "an override keeps its own direction";
}

// Rows of the built-in table of diatonic steps: the semitones d = 0..11
// degrees above a tone w semitones above the root.
struct DiatonicRow {
  int32_t w;
  // Indexed by d. In the row for w = 4, d = 2 holds 1: with root 0, tone 52 moves to 53.
  int32_t offsets[12];
};
constexpr DiatonicRow kDiatonicRows[] = {
    {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, {1, {0, 1, 2, 3, 3, 5, 6, 6, 8, 8, 9, 11}},
    {4, {0, 1, 1, 3, 3, 5, 6, 7, 8, 8, 10, 10}}, {5, {0, 1, 2, 3, 4, 6, 6, 7, 8, 9, 10, 11}},
    {7, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}}, {11, {0, 1, 1, 3, 3, 5, 6, 6, 7, 8, 10, 10}},
};
// The first byte counts the degrees, and the next ones are the semitones from each degree to the
// following one. They must add up to 12, or ScaleModel's octaves drift away from the root.
constexpr uint8_t kMajor[16] = {7, 2, 2, 1, 2, 2, 2, 1};
constexpr uint8_t kPentatonic[16] = {5, 2, 2, 3, 2, 3};

// Semitones from a tone to the scale note `degrees` above the scale note
// at or below it: the scale written out over a few octaves and counted in.
int32_t ScaleModel(const uint8_t* scale, int32_t root, int32_t tone, int32_t degrees) {
  // The second remainder keeps the result in 0..11 when the tone lies below the root, where %
  // alone gives a negative number.
  const int32_t w = ((tone - root) % 12 + 12) % 12;
  std::vector<int32_t> notes;  // scale notes from two octaves below the root
  // Starting two octaves down leaves room to count downwards: the root sits at index 14 in a
  // seven-note scale and at 10 in a five-note one.
  int32_t at = -24;
  for (int32_t octave = -2; octave < 4; ++octave) {
    for (int32_t i = 0; i < scale[0]; ++i) {
      notes.push_back(at);
      at += scale[1 + i];
    }
  }
  size_t k = 0;
  while (k + 1 < notes.size() && notes[k + 1] <= w) ++k;
  // The index is not checked, so `degrees` must stay within the octaves written out. For C# in C
  // major w is 1 and k stops at the root; one degree up is 2, and 2 - 1 gives 1.
  return notes[size_t(int32_t(k) + degrees)] - w;
}

TEST_F(StepNotes, StepPitchesCountDegreesInTheScaleOrTheDiatonicTable) {
  struct Case {
    const char* what;
    const uint8_t* scale;
    // Set in one case that also has a scale, to show that the scale wins: eight degrees down from
    // D is -13 semitones, where the table would give -8.
    bool diatonic;
    int32_t root, tone, pitch;
  };
  const Case scaled[] = {
      {"two degrees up from E in C major: G", kMajor, false, 0, 64, 2},
      {"a degree down from C: B", kMajor, false, 0, 60, -1},
      {"C# lies between C and D: one up is D", kMajor, false, 0, 61, 1},
      {"F# in G major, one up: G", kMajor, false, 7, 66, 1},
      {"an octave and a degree", kMajor, false, 0, 60, 8},
      {"eight down from D in D major", kMajor, true, 2, 62, -8},
      {"pentatonic, three up from E", kPentatonic, false, 0, 64, 3},
      {"pentatonic, five down from A in G", kPentatonic, false, 7, 69, -5},
  };
  for (const Case& c : scaled)
    EXPECT_EQ(StepPitchSemitones(c.tone, c.pitch, c.root, c.scale, c.diatonic),
              ScaleModel(c.scale, c.root, c.tone, c.pitch))
        << c.what;
  EXPECT_EQ(64 + StepPitchSemitones(64, 2, 0, kMajor, false), 67) << "E to G";

  // A chromatic page counts semitones unless Diatonic is on.
  const uint8_t chromatic[16] = {};
  for (int32_t pitch : {-13, -1, 5, 30}) {
    EXPECT_EQ(StepPitchSemitones(61, pitch, 0, nullptr, false), pitch);
    EXPECT_EQ(StepPitchSemitones(61, pitch, 0, chromatic, false), pitch);
  }
  for (int32_t root : {0, 5, 11})
    for (const DiatonicRow& row : kDiatonicRows)
      for (int32_t d = 0; d < 12; ++d) {
        const int32_t tone = 48 + root + row.w;
        const int32_t up = row.offsets[d];
        EXPECT_EQ(StepPitchSemitones(tone, d, root, nullptr, true), up) << root << " " << row.w << " " << d;
        EXPECT_EQ(StepPitchSemitones(tone, d + 12, root, chromatic, true), up + 12);
        // Steps down use the column an octave higher, less 12. In the row for w = 4, d = 11 holds
        // 10, so a pitch of -1 moves two semitones down.
        EXPECT_EQ(StepPitchSemitones(tone, d - 12, root, nullptr, true), up - 12);
      }
  // A scale of empty degrees comes to an end.
  const uint8_t empty[16] = {7};
  // Seven degrees of no width never climb past the tone, so a search waiting for that would not
  // return. The -4 takes E back to the root.
  EXPECT_EQ(StepPitchSemitones(64, 3, 0, empty, false), -4);
}

TEST_F(StepNotes, TheKeysTonicFollowsTheCircleOfFifths) {
  // Each position lies a fifth above the one before: position * 7 % 12, so position 3 gives 21 %
  // 12 = 9.
  const int32_t tonic[12] = {0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5};
  for (uint8_t position = 0; position < 12; ++position) {
    EXPECT_EQ(KeyRootPitchClass(position), tonic[position]) << int(position);
    // The flat-side and minor bits share the byte with the position and must not change the tonic.
    EXPECT_EQ(KeyRootPitchClass(uint8_t(position | kKeyFlatSide | kKeyMinor)), tonic[position]) << int(position);
  }
}

TEST_F(StepNotes, ADiatonicOrScaledStepMovesEachToneInTheScale) {
  Step()[kStepSelectionAt] = kToneChord;
  SetStepWord(Step(), kStepPitchAt, 2);
  page_[kPageFlagsAt] = kPageFlagDiatonic;
  auto pitches = [&](const uint8_t* scale, int32_t root, bool run) {
    StepContext context = Context(0);
    context.pageScale = scale;
    context.root = root;
    // runPitch is 2 in every call, and only this flag brings it into use. The Diatonic bit stays
    // on throughout, so the C major call also shows the scale going before the table.
    context.hasRunPitch = run;
    context.runPitch = 2;
    ArpNote notes[kArpStepNoteCapacity];
    const int32_t n = ChooseStepNotes(context, tones_, notes);
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(notes[i].pitch);
    return out;
  };
  // From G the held C E G C lie 5, 9, 0 and 5 semitones up: the table's
  // rows 5, 9 and 0 give 2, 2 and 2 semitones for two degrees.
  const std::vector<int32_t> diatonic = {50, 54, 57, 62};
  std::vector<int32_t> major, run;
  for (uint8_t tone : kHeld) {
    major.push_back(tone + ScaleModel(kMajor, 0, tone, 2));
    // Gives 50, 54, 57, 62. Had the run's pitch been counted in the scale, the result would be the
    // major list, 52, 55, 59, 64.
    run.push_back(tone + 2);
  }
  EXPECT_EQ(pitches(nullptr, 7, false), diatonic) << "the table, from G";
  EXPECT_EQ(pitches(kMajor, 0, false), major) << "C major: C E G C to E G B E";
  EXPECT_EQ(major, (std::vector<int32_t>{52, 55, 59, 64}));
  EXPECT_EQ(pitches(kMajor, 0, true), run) << "a run's pitch is already semitones";
}

TEST_F(StepNotes, MaskBitsPastTheHeldTonesFollowTheOrderOfChordTones) {
  // Four tones held (C E G C); tone 1 and two bits past the held tones.
  Step()[kStepSelectionAt] = kToneMask;
  // 0x31 is bits 0, 4 and 5: the lowest held tone and two places beyond the four held.
  SetStepWord(Step(), kStepTonesAt, 0x31);
  struct Case {
    const char* what;
    uint8_t order;
    std::vector<std::vector<int32_t>> steps;  // three steps in a row
  };
  const Case cases[] = {
      {"as played: the held tone only", kToneOrderAsPlayed, {{48}, {48}, {48}}},
      {"fill: the highest tone, once", kToneOrderFill, {{48, 60}, {48, 60}, {48, 60}}},
      // The walk goes on from step to step: 0 (taken) 1 2 | 3 0 (taken) 1 | 2 3
      {"up", kToneOrderUp, {{48, 52, 55}, {48, 60, 52}, {48, 55, 60}}},
      // 0 (taken) 1 2 | 3 2 | 1 0 (taken) 1 (taken) 2
      {"up and down", kToneOrderUpDown, {{48, 52, 55}, {48, 60, 55}, {48, 52, 55}}},
  };
  for (const Case& c : cases) {
    page_[kPageToneOptionsAt] = uint8_t(c.order << kPageToneOrderShift);
    // One walk lasts for the three steps of a case, because each step goes on where the last one
    // stopped; a new one per case starts again at tone 0.
    ArpChordWalk walk;
    for (size_t k = 0; k < c.steps.size(); ++k) {
      StepContext context = Context(0);
      context.chordWalk = &walk;
      ArpNote notes[kArpStepNoteCapacity];
      const int32_t n = ChooseStepNotes(context, tones_, notes);
      std::vector<int32_t> pitches;
      for (int32_t i = 0; i < n; ++i) pitches.push_back(notes[i].pitch);
      EXPECT_EQ(pitches, c.steps[k]) << c.what << ", step " << k;
    }
  }
  // With every tone chosen there is nothing left to add.
  SetStepWord(Step(), kStepTonesAt, 0x0F);
  page_[kPageToneOptionsAt] = uint8_t(kToneOrderUp << kPageToneOrderShift);
  EXPECT_EQ(Pitches(), (std::vector<int32_t>{48, 52, 55, 60}));
}

}  // namespace
