// Time and key signatures over bars of a 4/4 song at 384 clocks per
// quarter: the meter events written are computed here from the rule (the
// range's end moved up to whole new bars, the old meter back at the end, a
// pattern's bars laid one after another), and the key set inside the range
// only.
#include "commands/signatures.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/key_signatures.h"
#include "model/conductor_event.h"
#include "model/conductor_list.h"
#include "tests/model/tempo_fixture.h"

namespace {

// Ticks count from 1, so bar n starts at (n - 1) * kBar + 1: bar 5 is at 4 * 1536 + 1 = 6145.
constexpr int32_t kQuarter = 384;
constexpr int32_t kBar = 4 * kQuarter;

struct Sig {
  int32_t time;
  int32_t beats;
  int32_t clocksPerBeat;
  bool operator==(const Sig& o) const { return time == o.time && beats == o.beats && clocksPerBeat == o.clocksPerBeat; }
};
// Lets a failed comparison print readable meters, such as 3x384@6145 for three quarter-note beats
// from bar 5.
std::ostream& operator<<(std::ostream& out, const Sig& s) {
  return out << s.beats << "x" << s.clocksPerBeat << "@" << s.time;
}

// Walks the current section's list up to its end record, so the list must exist. The mask keeps
// just the beat count from flags; value holds the clocks per beat.
std::vector<Sig> Meters() {
  std::vector<Sig> out;
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e) {
    if (e->type == kConductorTimeSignature) out.push_back({e->time, e->flags & kConductorBeatsMask, e->value});
  }
  return out;
}

// Pairs each key event's time with its key byte, in list order.
std::vector<std::pair<int32_t, int32_t>> Keys() {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (ConductorEvent* e = GetConductorList(gCurrentSection); e->type != kConductorEnd; ++e) {
    if (e->type == kConductorKeySignature) out.emplace_back(int32_t{e->time}, ConductorKeyByte(e));
  }
  return out;
}

// Sixteen bars of 4/4 leave room after the ranges the tests change, even where the end is moved up
// to a whole new bar.
class Signatures : public TempoSong {
 protected:
  void SetUp() override {
    TempoSong::SetUp();
    gCurrentSection->sectionLength = 16 * kBar + 1;
  }
};

TEST(MeterFractions, ADenominatorIsTakenAsThePowerOfTwoBelowIt) {
  struct Case {
    int32_t numerator, denominator, beats, clocksPerBeat;
  };
  // This test runs without the fixture, so it sets the clocks per quarter that the conversion
  // depends on.
  gDocClocksPerQuarter = kQuarter;
  // Out-of-range input is clamped: 0 beats become 1 and 99 become 64, a denominator of 0 counts as
  // 1 and 128 as 64. In 5/6 the 6 falls to 4, giving 384 clocks per beat.
  const Case cases[] = {{3, 4, 3, kQuarter},     {6, 8, 6, kQuarter / 2}, {5, 6, 5, kQuarter},
                        {0, 1, 1, 4 * kQuarter}, {99, 128, 64, kQuarter / 16}, {7, 0, 7, 4 * kQuarter}};
  for (const Case& c : cases) {
    SetMeterFromFraction(c.numerator, c.denominator);
    EXPECT_EQ(gConductorState.beatsPerBar, c.beats) << c.numerator << "/" << c.denominator;
    EXPECT_EQ(gConductorState.clocksPerBeat, c.clocksPerBeat) << c.numerator << "/" << c.denominator;
    EXPECT_EQ(gConductorState.clocksPerBar, c.beats * c.clocksPerBeat);
  }
  EXPECT_EQ(StepDenominator(6, 1), 8);
  EXPECT_EQ(StepDenominator(1, -1), 1);
  EXPECT_EQ(StepDenominator(64, 1), 64);
  EXPECT_EQ(StepDenominator(16, -1), 8);
}

TEST_F(Signatures, BarsFiveToNineTakeTheNewMeterAndBarNineKeepsItsOwn) {
  struct Case {
    int32_t numerator, denominator;
  };
  for (const Case& c : {Case{3, 4}, Case{6, 8}, Case{5, 4}, Case{4, 4}}) {
    // Each case needs a fresh list, or the previous case's meters would still be in force.
    DisposeHandleAndClear(&gCurrentSection->conductorList);
    ASSERT_EQ(CreateConductorList(), noErr);
    SignatureChange change{};
    change.fromBar = 5;
    change.toBar = 9;
    change.setMeter = true;
    change.numerator = c.numerator;
    change.denominator = c.denominator;
    ASSERT_TRUE(ApplySignatureChange(change));
    const int32_t start = 4 * kBar + 1;
    const int32_t cpb = 4 * kQuarter / c.denominator;
    const int32_t barLength = c.numerator * cpb;
    // Rounds the four old bars up to whole new ones. For 3/4, 6144 clocks become six bars of 1152,
    // so 4/4 returns at 6145 + 6912 = 13057 and not at 12289.
    const int32_t end = start + (4 * kBar + barLength - 1) / barLength * barLength;
    std::vector<Sig> expected;
    // Setting 4/4 over 4/4 changes nothing, so no event is expected.
    if (barLength != kBar || cpb != kQuarter) expected = {{start, c.numerator, cpb}, {end, 4, kQuarter}};
    EXPECT_EQ(Meters(), expected) << c.numerator << "/" << c.denominator;
  }
}

TEST_F(Signatures, ARepeatingPatternLaysItsBarsOneAfterAnother) {
  SignatureChange change{};
  change.fromBar = 2;
  change.toBar = 6;
  change.setMeter = true;
  change.numerator = 8;
  change.denominator = 8;
  change.pattern = {3, 3, 2, 0, 5};  // stops at the first 0
  ASSERT_TRUE(ApplySignatureChange(change));
  const int32_t eighth = kQuarter / 2;
  const int32_t start = kBar + 1;
  const int32_t end = start + 4 * kBar;  // four bars of 8/8 are four of 4/4
  std::vector<Sig> expected;
  const int32_t pattern[] = {3, 3, 2};
  int32_t tick = start;
  // The groups of 3, 2 and 3 eighths add up to 1536 clocks, one 8/8 bar, so the loop lands exactly
  // on end after four rounds, or twelve events.
  for (int32_t i = 0; tick < end; ++i) {
    expected.push_back({tick, pattern[i % 3], eighth});
    tick += pattern[i % 3] * eighth;
  }
  expected.push_back({end, 4, kQuarter});
  EXPECT_EQ(Meters(), expected);
}

TEST_F(Signatures, AKeyIsSetOverTheRangeAndTheOldOneComesBackAfterIt) {
  SignatureChange change{};
  change.fromBar = 3;
  change.toBar = 5;
  change.setKey = true;
  change.keyNote = 62;  // D
  ASSERT_TRUE(ApplySignatureChange(change));
  const uint8_t dMajor = KeySignatureFromPitchClass(2);
  EXPECT_EQ(Keys(), (std::vector<std::pair<int32_t, int32_t>>{{2 * kBar + 1, dMajor}, {4 * kBar + 1, 0}}));
  // Runs over the range that already holds D major, so the new key must replace those events and
  // still bring back key 0 at bar 5.
  change.keyNote = 57;  // A minor: the key byte of C major marked minor
  change.minor = true;
  ASSERT_TRUE(ApplySignatureChange(change));
  // The expected byte is computed with the minor option on. It is set only after the command has
  // run, so the command's mode comes from change.minor, and it is cleared again before the
  // comparison.
  gEditingOptions |= kEditingMinorKey;
  const uint8_t aMinor = KeySignatureFromPitchClass(9);
  gEditingOptions &= uint16_t(~kEditingMinorKey);
  EXPECT_EQ(Keys(), (std::vector<std::pair<int32_t, int32_t>>{{2 * kBar + 1, aMinor}, {4 * kBar + 1, 0}}));
}

TEST_F(Signatures, AnEmptyRangeChangesNothing) {
  SignatureChange change{};
  // The range ends before it starts; the command must report false and write no meter.
  change.fromBar = 5;
  change.toBar = 3;
  change.setMeter = true;
  change.numerator = 3;
  change.denominator = 4;
  EXPECT_FALSE(ApplySignatureChange(change));
  EXPECT_TRUE(Meters().empty());
}

}  // namespace
