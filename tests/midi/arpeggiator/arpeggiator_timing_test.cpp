// The timing of a page and the walk of its method: the turns and wraps of
// the walk, swing pairs, the flam gap between a step's tones and the
// offsets of steps from the page start (a tie counting from the step it
// continues). Expectations come from the rules written out here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "midi/arpeggiator/arpeggiator_notes.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/arpeggiator/arpeggiator_timing.h"
#include "platform/bytes.h"

namespace {

constexpr int32_t kStepTicks = 96;

// `moves` places of the walk from `start` in `direction`, the start first.
std::vector<int32_t> Walk(uint8_t method, int32_t count, int32_t start, int32_t direction, int32_t moves) {
  std::vector<int32_t> places{start};
  int32_t place = start;
  for (int32_t k = 1; k < moves; ++k) places.push_back(place = NextStepIndex(method, place, count, &direction));
  return places;
}

TEST(ArpeggiatorWalk, EachMethodTurnsOrGoesRoundAsItsRuleSays) {
  struct Case {
    const char* what;
    uint8_t method;
    int32_t count;
    int32_t start;
    int32_t direction;
    std::vector<int32_t> places;
  };
  const Case cases[] = {
      {"turns, each end once", kArpMethodUpDown, 4, 0, 1, {0, 1, 2, 3, 2, 1, 0, 1, 2, 3}},
      {"turns, each end twice", kArpMethodUpDownEdges, 4, 0, 1, {0, 1, 2, 3, 3, 2, 1, 0, 0, 1}},
      {"goes round forward", kArpMethodUp, 4, 0, 1, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
      {"goes round backward", kArpMethodDown, 4, 3, -1, {3, 2, 1, 0, 3, 2, 1, 0, 3, 2}},
      {"one place repeats", kArpMethodUpDown, 1, 0, 1, {0, 0, 0, 0}},
      {"two places, each end once", kArpMethodUpDown, 2, 0, 1, {0, 1, 0, 1, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Walk(c.method, c.count, c.start, c.direction, int32_t(c.places.size())), c.places) << c.what;
}

TEST(ArpeggiatorWalk, TheDirectionTurnsAtTheEndsOnlyForTheTurningMethods) {
  int32_t direction = 1;
  EXPECT_EQ(NextStepIndex(kArpMethodUpDown, 3, 4, &direction), 2);
  EXPECT_EQ(direction, -1) << "backward after the turn";
  direction = 1;
  EXPECT_EQ(NextStepIndex(kArpMethodUpDownEdges, 3, 4, &direction), 3);
  EXPECT_EQ(direction, -1);
  direction = 1;
  EXPECT_EQ(NextStepIndex(kArpMethodUp, 3, 4, &direction), 0);
  EXPECT_EQ(direction, 1) << "going round keeps the direction";
}

class PageTiming : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(page_, 0, sizeof page_);
    StoreField<uint16_t>(page_, kPageStepLengthAt, kStepTicks);
    page_[kPageStepCountAt] = 4;
    page_[kPageSwingAt] = kArpStraightSwing;
  }
  uint8_t page_[kArpPageSize];
};

TEST_F(PageTiming, SwingStretchesEvenStepsAndShortensTheOddOnesByAsMuch) {
  for (uint8_t swing : {uint8_t(50), uint8_t(66), uint8_t(33), uint8_t(0), uint8_t(100)}) {
    page_[kPageSwingAt] = swing;
    // Straight below 1 and from 100 on; else the step length x swing / 50
    // to nearest, and its partner makes the pair two step lengths.
    const bool swung = swing >= 1 && swing <= 99;
    const int32_t first = swung ? (kStepTicks * swing + 25) / 50 : kStepTicks;
    const int32_t second = 2 * kStepTicks - first;
    for (int32_t k = 0; k < 6; ++k)
      EXPECT_EQ(SwungStepLength(page_, k), k % 2 == 0 ? first : second) << int(swing) << " step " << k;
    EXPECT_EQ(StepTickOffset(page_, 3), 2 * first + second) << int(swing);
    EXPECT_EQ(StepTickOffset(page_, 4), 2 * (first + second)) << "one pass of " << int(swing);
  }
  page_[kPageSwingAt] = 66;
  EXPECT_EQ(SwungStepLength(page_, 0), 127);
  EXPECT_EQ(SwungStepLength(page_, 1), 65);
}

TEST_F(PageTiming, ASwingPairChangesOnlyForAFirstLengthAndNeverGivesAStepOfNoTicks) {
  ArpSwingPair pair;
  page_[kPageSwingAt] = 75;
  ApplyPageTiming(&pair, page_);
  EXPECT_EQ(pair.pendingFirst, 144);
  SetSwingPair(&pair, pair.pendingFirst, kStepTicks);
  EXPECT_EQ(pair.current, 144);
  EXPECT_EQ(pair.second, 48);
  EXPECT_EQ(pair.base, kStepTicks);
  EXPECT_EQ(pair.pendingFirst, 0) << "taken";
  SetSwingPair(&pair, 0, 10);
  EXPECT_EQ(pair.current, 144) << "a first length of 0 changes nothing";
  EXPECT_EQ(pair.second, 48);
  EXPECT_EQ(pair.base, kStepTicks);
  SetSwingPair(&pair, 20, 10);
  EXPECT_EQ(pair.second, 20) << "2 x 10 - 20 leaves no tick: the first length again";
}

TEST_F(PageTiming, TheFlamGapIsThePercentageOfTheStepLengthRoundedAndAltFlamTurnsOddSteps) {
  struct Case {
    const char* what;
    int8_t pageFlam;
    bool altFlam;
    int16_t override;  // 0 none
    int32_t stepIndex;
    int32_t percent;   // the percentage that applies
  };
  const Case cases[] = {
      {"page flam", 25, false, 0, 0, 25},
      {"a percentage that does not divide", 13, false, 0, 1, 13},
      {"downward", -13, false, 0, 0, -13},
      {"Alt Flam, an even step", 20, true, 0, 2, 20},
      {"Alt Flam, an odd step", 20, true, 0, 3, -20},
      {"the step's own", 20, true, -30, 3, -30},
      {"none", 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    page_[kPageFlamAt] = uint8_t(c.pageFlam);
    page_[kPageFlagsAt] = c.altFlam ? kPageFlagAltFlam : 0;
    uint8_t* step = ArpStep(page_, c.stepIndex);
    step[kStepFlagsAt] = c.override != 0 ? kStepFlamOverride : 0;
    SetStepWord(step, kStepFlamAt, c.override);
    // To nearest, halves away from zero.
    const int32_t scaled = kStepTicks * c.percent;
    const int32_t gap = scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100);
    EXPECT_EQ(SetGateLength(page_, step, c.stepIndex), gap) << c.what;
  }
}

TEST_F(PageTiming, ATieStepLiesWhereTheStepItContinuesStarts) {
  page_[kPageSwingAt] = 66;
  page_[kPageStepCountAt] = 6;
  const uint8_t codes[] = {0, kStepTie, kStepTie, kStepRest, kStepTie, 8};
  for (int32_t s = 0; s < 6; ++s) ArpStep(page_, s)[kStepDurationCodeAt] = codes[s];
  // The swung lengths of the steps before a step, from the pairs.
  const int32_t first = (kStepTicks * 66 + 25) / 50;
  const int32_t second = 2 * kStepTicks - first;
  auto before = [&](int32_t s) { return (s / 2) * (first + second) + (s % 2) * first; };
  const int32_t continued[] = {0, 0, 0, 3, 3, 5};  // the step each one sounds from
  for (int32_t s = 0; s < 6; ++s) {
    EXPECT_EQ(PreviousNonTieStep(page_, s), continued[s]) << s;
    EXPECT_EQ(StepTickOffset(page_, s), before(continued[s])) << s;
  }
  EXPECT_EQ(StepTickOffset(page_, 6), before(6)) << "the whole pass, ties and all";
  ArpStep(page_, 0)[kStepDurationCodeAt] = kStepTie;
  EXPECT_EQ(PreviousNonTieStep(page_, 2), 0) << "ties back to the first step stop there";
}

}  // namespace
