// What one arpeggiator step sounds: the tones its selection takes, its
// additional note, a fixed pitch, the fold into the output range, the
// velocity modes, the duration codes and the flam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "midi/arpeggiator/arpeggiator_notes.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "platform/bytes.h"

namespace {

constexpr int32_t kStep = 96;
constexpr uint8_t kHeld[] = {48, 52, 55, 60};  // C E G C
constexpr uint8_t kHeldVelocity = 80;

class StepNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(page_, 0, sizeof page_);
    page_[kPageStepCountAt] = 4;
    page_[kPageMethodAt] = kArpMethodUp;
    for (uint8_t pitch : kHeld) AddTone(&tones_, pitch, kHeldVelocity);
  }
  uint8_t* Step() { return ArpStep(page_, 0); }
  // Step `step` of four, of kStep ticks, the whole output range.
  StepContext Context(int32_t step, int32_t following = 0, int32_t nextTone = -1, uint32_t random = 0) const {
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
    int16_t mask;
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
    EXPECT_EQ(Pitches(2), c.pitches) << c.what;
  }
}

TEST_F(StepNotes, RandomSelectionsStayWithinTheHeldTones) {
  for (uint8_t selection : {kToneRandom, kToneRandomSingle}) {
    Step()[kStepSelectionAt] = selection;
    for (uint32_t random : {0u, 1u, 0xFFu, 0x12345u, 0xDEADBEEFu}) {
      const std::vector<int32_t> pitches = Pitches(-1, random);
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
  EXPECT_EQ(Pitches(), (std::vector<int32_t>{48, 52 + 7}));
  Step()[kStepExtraToneAt] = 5;     // only four tones held
  EXPECT_EQ(Pitches(), std::vector<int32_t>{48});
}

TEST_F(StepNotes, OffsetsFixedPitchesAndTheOutputRange) {
  Step()[kStepSelectionAt] = kToneLow;
  SetStepWord(Step(), kStepPitchAt, 7);
  EXPECT_EQ(Pitches(), std::vector<int32_t>{55});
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
    const int32_t high = f.high == 0 ? 127 : f.high;
    while (expected < f.low) expected += 12;
    while (expected > high) expected -= 12;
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
    int32_t expected = v.step == 0 ? v.played
                       : v.mode == kArpVelocityRelative ? (v.step + v.played) / 2
                       : v.mode == kArpVelocityAbsolute ? v.step
                                                        : v.played;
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
  page_[kPageMethodAt] = kArpMethodChordsStaggered;
  Step()[kStepSelectionAt] = kToneNormal;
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
  step[kStepFlagsAt] = kStepFlamOverride;
  SetStepWord(step, kStepFlamAt, -75);
  EXPECT_EQ(StepFlamPercent(page_, step, 1), -75) << "an override keeps its own direction";
}

}  // namespace
