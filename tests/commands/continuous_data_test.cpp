// Continuous data and pitch bend over a range of a song at 384 clocks per
// quarter: each table row's events computed here from the rule (set: one
// value at the start and the old value back at the end; add and percent on
// each event of the range; a ramp one value every 48 clocks, 12 for pitch
// bend, written only where it changes), and one undo step restoring the
// track.
#include "commands/continuous_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/commands/command_song_fixture.h"

namespace {

constexpr int32_t kStart = 1000;
constexpr int32_t kEnd = 1400;
constexpr int32_t kBendRange = 200;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A bare floor(x + 0.5)
// would turn -2.5 into -2.
int32_t Round(double x) { return int32_t(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)); }

class ContinuousData : public CommandSong {
 protected:
  void SetUp() override { MakeCommandSong(1); }

  // The ramp's events: one per step while the value changes, the last at
  // end - 1 with `to`.
  static std::vector<Ev> Ramp(uint8_t status, uint8_t number, int32_t from, int32_t to, int32_t step, bool bend) {
    std::vector<Ev> out;
    int32_t previous = 0;
    bool first = true;
    // There is no end test here: the round that passes kEnd must still run once to write the
    // target. With a step of 48, p goes 1000, 1048 up to 1384, then 1432, which counts as 1400.
    for (int32_t p = kStart;; p += step) {
      const int32_t at = std::min(p, kEnd);
      // The value for 1048 on the way from 0 to 127 is 48 * 127 / 400 = 15.24, so 15.
      const int32_t v = from + Round(double(at - kStart) * (to - from) / (kEnd - kStart));
      // The flag forces the opening event out even when its value equals the initial 0 of
      // previous, as in the ramp from 0 to 127.
      if (first || v != previous) {
        // The target goes one clock before the end, because kEnd itself takes the value that comes
        // back after the range.
        const int32_t t = std::min(at, kEnd - 1);
        if (bend) {
          // The cents are shifted to start at 0 and scaled so that 0 cents is 8192. At +200 this
          // gives 16384, one more than 14 bits hold, hence the clamp.
          const int32_t b = std::clamp((v + kBendRange) * 8192 / kBendRange, 0, 16383);
          // Pitch bend sends the low seven bits first, then the high seven: 8192 becomes 0 and 64.
          out.push_back(ShortEv(t, status, uint8_t(b & 0x7F), uint8_t(b >> 7)));
        } else {
          out.push_back(ShortEv(t, status, number, uint8_t(std::clamp(v, 0, 127))));
        }
      }
      first = false;
      previous = v;
      if (p >= kEnd) break;
    }
    return out;
  }
};

TEST_F(ContinuousData, EachWayOfChangingWritesWhatItsRuleSays) {
  const std::vector<Ev> given = {ShortEv(500, 0xB0, 1, 10),  ShortEv(1100, 0xB0, 1, 50), ShortEv(1200, 0xB0, 7, 120),
                                 ShortEv(1300, 0xB0, 1, 100), ShortEv(1350, 0xD0, 40, 0), ShortEv(1380, 0xE0, 0, 96),
                                 ShortEv(2000, 0xB0, 1, 30)};
  struct Case {
    const char* what;
    int32_t mode, type, number;
    // In the order bend range in cents, value to set, amount to add, percent, ramp start, ramp
    // end; a row fills in the range and what its mode uses.
    ContinuousChange change;
    std::vector<Ev> expected;
  };
  std::vector<Ev> set = {ShortEv(500, 0xB0, 1, 10),  ShortEv(kStart, 0xB0, 1, 64), ShortEv(1200, 0xB0, 7, 120),
                         ShortEv(1350, 0xD0, 40, 0), ShortEv(1380, 0xE0, 0, 96),   ShortEv(kEnd, 0xB0, 1, 100),
                         ShortEv(2000, 0xB0, 1, 30)};
  std::vector<Ev> ramp = {ShortEv(500, 0xB0, 1, 10)};
  for (const Ev& e : Ramp(0xB0, 1, 0, 127, 48, false)) ramp.push_back(e);
  ramp.insert(ramp.end(), {ShortEv(1200, 0xB0, 7, 120), ShortEv(1350, 0xD0, 40, 0), ShortEv(1380, 0xE0, 0, 96),
                           ShortEv(kEnd, 0xB0, 1, 100), ShortEv(2000, 0xB0, 1, 30)});
  std::vector<Ev> bendRamp = {ShortEv(500, 0xB0, 1, 10), ShortEv(1100, 0xB0, 1, 50), ShortEv(1200, 0xB0, 7, 120),
                              ShortEv(1300, 0xB0, 1, 100), ShortEv(1350, 0xD0, 40, 0)};
  for (const Ev& e : Ramp(0xE0, 0, -200, 200, 12, true)) bendRamp.push_back(e);
  // +100 cents was in effect before the end: it comes back there.
  bendRamp.push_back(ShortEv(kEnd, 0xE0, 0, 96));
  bendRamp.push_back(ShortEv(2000, 0xB0, 1, 30));
  std::stable_sort(ramp.begin(), ramp.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
  std::stable_sort(bendRamp.begin(), bendRamp.end(), [](const Ev& a, const Ev& b) { return a.time < b.time; });
  const Case cases[] = {
      {"set modulation to 64", kContinuousSet, kContinuousController, 1, {kBendRange, 64, 0, 0, 0, 0}, set},
      {"add 20 to controller 7", kContinuousAdd, kContinuousController, 7, {kBendRange, 0, 20, 0, 0, 0},
       {given[0], given[1], ShortEv(1200, 0xB0, 7, 127), given[3], given[4], given[5], given[6]}},
      {"pressure at 150 percent", kContinuousPercent, kContinuousPressure, 0, {kBendRange, 0, 0, 150.0f, 0, 0},
       {given[0], given[1], given[2], given[3], ShortEv(1350, 0xD0, 60, 0), given[5], given[6]}},
      // 96 x 128 = 12288 is +100 cents at a 200-cent range; half is +50
      // cents, 10240.
      {"pitch bend at 50 percent", kContinuousPercent, kContinuousPitchBend, 0, {kBendRange, 0, 0, 50.0f, 0, 0},
       {given[0], given[1], given[2], given[3], given[4], ShortEv(1380, 0xE0, 10240 & 0x7F, 10240 >> 7), given[6]}},
      {"modulation ramp", kContinuousRamp, kContinuousController, 1, {kBendRange, 0, 0, 0, 0, 127}, ramp},
      {"pitch bend ramp", kContinuousRamp, kContinuousPitchBend, 0, {kBendRange, 0, 0, 0, -200, 200}, bendRamp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Give(0, given);
    SelectTrackRange(0, 0);
    SetRangeTicks(kStart, kEnd);
    const std::vector<uint8_t> before = ListBytes(0);
    RunContinuousChange(c.change, c.mode, c.type, c.number);
    EXPECT_EQ(Read(0), c.expected);
    UndoLastStep();
    EXPECT_EQ(ListBytes(0), before);
    // The undo record and the event list of this case are dropped so that the next one begins with
    // neither.
    DropUndoRecords(1, false);
    DisposeHandleAndClear(&TrackAt(0)->eventList);
  }
}

TEST_F(ContinuousData, ARampFromBelowZeroStartsAtTheValueInEffect) {
  for (const bool withValue : {true, false}) {
    Give(0, withValue ? std::vector<Ev>{ShortEv(500, 0xB0, 10, 40)} : std::vector<Ev>{});
    SelectTrackRange(0, 0);
    SetRangeTicks(kStart, kEnd);
    // The start of -1 stands for the value in effect: with the event at 500 that is 40, and with
    // no earlier event the ramp starts at 127.
    RunContinuousChange({kBendRange, 0, 0, 0, -1, 0}, kContinuousRamp, kContinuousController, 10);
    const std::vector<Ev> got = Read(0);
    // The second event is read below, so a shorter list must stop the test first.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[withValue ? 1 : 0], ShortEv(kStart, 0xB0, 10, withValue ? 40 : 127));
    DropUndoRecords(1, false);
    DisposeHandleAndClear(&TrackAt(0)->eventList);
  }
}

TEST(PitchBendCents, FourteenBitsAndCentsConvertBothWays) {
  EXPECT_EQ(BendCents(8192, 200), 0);
  EXPECT_EQ(BendCents(0, 200), -200);
  // (12288 - 8192) * 200 / 8192 = 100 cents.
  EXPECT_EQ(BendCents(12288, 200), 100);
  EXPECT_EQ(BendValue(0, 200), 8192);
  EXPECT_EQ(BendValue(200, 200), 16383);  // clamped
  EXPECT_EQ(BendValue(-300, 200), 0);
  // With a range of 0 there is nothing to scale by, and the centre 8192 is expected for 50 cents.
  EXPECT_EQ(BendValue(50, 0), 8192);
}

}  // namespace
