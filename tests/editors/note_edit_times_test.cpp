// The note dialogs' typed times: starts and durations as whole fields and
// as decimal fractions of a bar or a beat in several meters, fields out of
// range brought back (and said so), durations of more than 65535 clocks
// limited, and durations shown as bars, beats and clocks. Expected fields
// come from the meter's arithmetic written out here.
#include "editors/note_edit_times.h"

#include <gtest/gtest.h>

namespace {

constexpr NoteEditMeter kFourFour{4, 384};
constexpr NoteEditMeter kSixEight{6, 192};

TEST(NoteEditTimes, StartsAsFieldsAndDecimalFractions) {
  struct Case {
    const char *bar, *beat, *clock;
    NoteEditMeter meter;
    BarBeatClockFields expected;
    bool clamped;
  } const cases[] = {
      {"2", "3", "100", kFourFour, {2, 3, 100}, false},
      // 2.5 bars of 4/4: bar 2, half of four beats past beat 1.
      {"2.5", "4", "7", kFourFour, {2, 3, 0}, false},
      // 0.25 of a bar of 4/4 is one beat; of 6/8 one and a half beats.
      {"3.25", "", "", kFourFour, {3, 2, 0}, false},
      {"3.25", "", "", kSixEight, {3, 2, 96}, false},
      // A beat's fraction gives clocks, rounded to the nearest.
      {"5", "2.5", "9", kFourFour, {5, 2, 192}, false},
      {"5", "1.001", "", kFourFour, {5, 1, int32_t(0.001 * 384 + 0.5)}, false},
      {"0", "0", "-3", kFourFour, {1, 1, 0}, true},
      {"12000", "9", "500", kFourFour, {kNoteEditLastBar, 4, 384}, true},
  };
  for (const Case& c : cases) {
    bool clamped = false;
    const BarBeatClockFields f = ReadNoteEditStart(c.bar, c.beat, c.clock, c.meter, &clamped);
    EXPECT_EQ(f.bar, c.expected.bar) << c.bar << " " << c.beat << " " << c.clock;
    EXPECT_EQ(f.beat, c.expected.beat) << c.bar << " " << c.beat << " " << c.clock;
    EXPECT_EQ(f.clock, c.expected.clock) << c.bar << " " << c.beat << " " << c.clock;
    EXPECT_EQ(clamped, c.clamped) << c.bar << " " << c.beat << " " << c.clock;
  }
}

TEST(NoteEditTimes, DurationsCountFromNothingAndStopAt65535) {
  const int32_t bar = 4 * 384, beat = 384;
  struct Case {
    const char *bars, *beats, *clocks;
    int32_t expected;
    bool clamped;
  } const cases[] = {
      {"1", "2", "3", bar + 2 * beat + 3, false},
      {"0", "0", "0", 0, false},
      // Half a bar of 4/4 is two beats.
      {"0.5", "", "", 2 * beat, false},
      {"1.75", "", "", bar + 3 * beat, false},
      {"0", "1.5", "", beat + beat / 2, false},
      {"300", "0", "0", kNoteEditLongestDuration, true},
      {"0", "7", "0", 4 * beat, true},
  };
  for (const Case& c : cases) {
    bool clamped = false;
    EXPECT_EQ(ReadNoteEditDuration(c.bars, c.beats, c.clocks, kFourFour, &clamped), c.expected) << c.bars;
    EXPECT_EQ(clamped, c.clamped) << c.bars;
  }
  for (const int32_t d : {0, 1, beat - 1, beat, bar - 1, bar, 3 * bar + 2 * beat + 17, kNoteEditLongestDuration}) {
    const BarBeatClockFields f = NoteEditDurationFields(d, kFourFour);
    EXPECT_EQ(f.bar, d / bar) << d;
    EXPECT_EQ(f.beat, d % bar / beat) << d;
    EXPECT_EQ(f.clock, d % beat) << d;
    EXPECT_EQ(f.bar * bar + f.beat * beat + f.clock, d) << d;
  }
}

}  // namespace
