// Step runs: the tones a step's two runs compile into, degrees counted
// through a scale, and the pitch each pass of the step takes.
#include <gtest/gtest.h>

#include <vector>

#include "midi/arpeggiator/arpeggiator_block.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "platform/status.h"

namespace {

// The major scale as the runs count it: seven degrees and their sizes.
constexpr uint8_t kMajor[kRunScaleBytes] = {7, 2, 2, 1, 2, 2, 2, 1};
// A degree count of 0 selects chromatic counting: twelve degrees to the octave, one semitone each,
// so a degree equals its semitones.
constexpr uint8_t kChromatic[kRunScaleBytes] = {};

// Tests edit the steps of slot 0 in place, so each starts from a freshly read block and frees the
// note lists it built.
class StepRuns : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ReadArpeggiatorBlock(0), noErr); }
  void TearDown() override { FreeStepNoteLists(0, -1); }
  static uint8_t* Step(int32_t s) { return ArpStep(ArpPage(gArpeggiatorSlots[0].load(), 0), s); }
};

TEST_F(StepRuns, TwoRunsCompileIntoTheirDegrees) {
  struct Case {
    const char* what;
    int16_t pitch;
    uint8_t first, second, flags;
    std::vector<int8_t> tones;  // empty: no list
  };
  // The first run counts its own starting pitch, while the second goes on from the last tone
  // without repeating it. 3 down from 0 gives 0, -1, -2, then 2 up adds -1, 0. With no first run
  // the pitch still sounds once, so 2 down from 5 makes three tones. A run goes up unless its down
  // flag is set.
  const Case cases[] = {
      {"3 down then 2 up from 0", 0, 3, 2, kStepFirstRunDown, {0, -1, -2, -1, 0}},
      {"4 up from 2", 2, 4, 0, 0, {2, 3, 4, 5}},
      {"no first run, 2 down", 5, 0, 2, kStepSecondRunDown, {5, 4, 3}},
      {"one tone in all: no list", 3, 1, 0, 0, {}},
      {"no runs", 3, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    uint8_t* step = Step(1);
    SetStepWord(step, kStepPitchAt, c.pitch);
    step[kStepFirstRunTonesAt] = c.first;
    step[kStepSecondRunTonesAt] = c.second;
    step[kStepFlagsAt] = c.flags;
    BuildStepNoteList(0, 0, 1);
    const StepNoteList* list = StepNoteListOf(0, 0, 1);
    if (c.tones.empty()) {
      EXPECT_EQ(list, nullptr) << c.what;
    } else {
      ASSERT_NE(list, nullptr) << c.what;
      EXPECT_EQ(list->tones, c.tones) << c.what;
      // The build keeps the starting pitch in a signed byte of the step; a later rebuild takes the
      // pitch from there.
      EXPECT_EQ(int8_t(step[kStepPitchCopyAt]), c.pitch) << c.what;
    }
    // All cases share step 1. Building over a live list would bring back the previous case's
    // pitch, so the list goes first.
    FreeStepNoteLists(0, 0);
  }
}

TEST_F(StepRuns, DegreesCountThroughTheScale) {
  // Semitones of a degree: whole octaves of the scale's degree count, then
  // the sizes of the degrees below it.
  auto expected = [](int32_t degree, const uint8_t* scale) {
    const int32_t n = scale[0] == 0 ? 12 : scale[0];
    // Rounds towards minus infinity, so the remainder below is never negative. Degree -1 of 7
    // gives octave -1 and remainder 6: -12 plus 2+2+1+2+2+2 is -1.
    int32_t octaves = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
    int32_t semitones = 12 * octaves;
    for (int32_t i = 0; i < degree - octaves * n; ++i) semitones += scale[0] == 0 ? 1 : scale[1 + i];
    return semitones;
  };
  for (int32_t degree = -16; degree <= 16; ++degree) {
    EXPECT_EQ(DegreeToSemitones(degree, kMajor), expected(degree, kMajor)) << degree;
    EXPECT_EQ(DegreeToSemitones(degree, kChromatic), degree) << degree;
  }
  EXPECT_EQ(DegreeToSemitones(2, kMajor), 4) << "two degrees up from the root: the third";
  EXPECT_EQ(DegreeToSemitones(-1, kMajor), -1) << "one degree down: the leading note";
}

TEST_F(StepRuns, EachPassTakesTheNextToneAndWraps) {
  uint8_t* step = Step(0);
  SetStepWord(step, kStepPitchAt, 0);
  step[kStepFirstRunTonesAt] = 3;
  BuildStepNoteList(0, 0, 0);
  StepNoteList* list = StepNoteListOf(0, 0, 0);
  ASSERT_NE(list, nullptr);
  std::vector<int32_t> pitches;
  // Each call returns the current tone and moves the list on, so seven calls over three tones wrap
  // twice.
  for (int32_t pass = 0; pass < 7; ++pass) pitches.push_back(StepPitchFromList(list));
  EXPECT_EQ(pitches, (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0}));
  // Rebuilt, the step gets back the pitch the run was built from.
  SetStepWord(step, kStepPitchAt, 9);
  step[kStepFirstRunTonesAt] = 0;
  BuildStepNoteList(0, 0, 0);
  EXPECT_EQ(StepNoteListOf(0, 0, 0), nullptr);
  // The 9 written above is dropped: the list was built from 0, and removing the runs restores
  // that.
  EXPECT_EQ(StepWord(step, kStepPitchAt), 0);
}

TEST_F(StepRuns, ResettingAPagesCyclesStartsItsRunsAgainAndLeavesOtherPagesAlone) {
  EnsurePatternPages(gArpeggiatorSlots[0].load(), 2);
  ASSERT_GE(ArpPageCount(gArpeggiatorSlots[0].load()), 2);
  for (int32_t page : {0, 1}) {
    uint8_t* step = ArpStep(ArpPage(gArpeggiatorSlots[0].load(), page), 3);
    SetStepWord(step, kStepPitchAt, 0);
    step[kStepFirstRunTonesAt] = 4;
    BuildStepNoteList(0, page, 3);
  }
  StepNoteList* first = StepNoteListOf(0, 0, 3);
  StepNoteList* second = StepNoteListOf(0, 1, 3);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Two passes use up degrees 0 and 1 on both pages, so a run left alone gives 2 next and a reset
  // one gives 0.
  for (int32_t pass = 0; pass < 2; ++pass) {
    StepPitchFromList(first);
    StepPitchFromList(second);
  }
  ResetStepCycles(0, 0);
  EXPECT_EQ(StepPitchFromList(first), 0) << "the run's first tone again";
  EXPECT_EQ(StepPitchFromList(second), 2) << "the other page's run goes on";
  ResetStepCycles(0, kArpPageCount);  // no such page: nothing
  // The count is one past the last slot index; the call only has to return.
  ResetStepCycles(kArpeggiatorCount, 0);
}

}  // namespace
