// Options ▸ Duration on a real track: each mode and post-pass changes the
// notes of the edit range as its rule says (the lengths computed here), the
// notes outside stay, and the command is one undo step.
#include "commands/duration_change.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/commands/command_song_fixture.h"

namespace {

constexpr int32_t S = 2001;

class DurationChange : public CommandSong {
 protected:
  void SetUp() override {
    MakeCommandSong(1);
    // A failed ASSERT inside MakeCommandSong only leaves that function, so SetUp has to stop by
    // itself before it selects a track that may not exist.
    if (HasFatalFailure()) return;
    SelectTrackRange(0, 0);
  }
};

// Halves go away from zero: scaling 101 to 50 percent gives 50.5 and so 51.
int32_t RoundHalfAway(double v) { return int32_t(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

TEST_F(DurationChange, EachModeGivesTheLengthsOfItsRule) {
  struct Case {
    std::string name;
    DurationParameters p;
    int32_t rangeEnd;
    std::vector<Ev> song, expected;
  };
  auto n = [](int32_t t, int32_t d, uint8_t pitch = 60) { return NoteEv(t, pitch, 100, d); };
  // The end is exclusive: a note at S + 999 changes, one at S + 1000 stays.
  const int32_t end = S + 1000;
  // Scale from 100 to 200 grows with the start: at S + 500 the factor is 150, so 100 becomes 150.
  // Extend takes starts 4 and 9 clocks after the first as one chord and runs them to S + 300, the
  // next chord, or to the end of the range. Concatenate pulls a chord to one start and sets the
  // chords 96 apart. Trim ends the first note 5 before the next of its pitch, 50 - 5 = 45, and
  // that next note takes over the old end at S + 100.
  const Case cases[] = {
      {"set 240", {kDurationSet, 240}, end, {n(S - 10, 5), n(S, 100), n(S + 999, 3), n(end, 7)},
       {n(S - 10, 5), n(S, 240), n(S + 999, 240), n(end, 7)}},
      {"set 0 deletes the notes of the range", {kDurationSet, 0}, end, {n(S - 10, 5), n(S, 100), n(S + 500, 3), n(end, 7)},
       {n(S - 10, 5), n(end, 7)}},
      {"add -1000 leaves one clock", {kDurationAdd, 0, 100, 100, 100, -1000}, end, {n(S, 100), n(S + 1, 2000)},
       {n(S, 1), n(S + 1, 1000)}},
      {"add never passes 65535", {kDurationAdd, 0, 100, 100, 100, 1000}, end, {n(S, 65000)}, {n(S, 65535)}},
      {"scale to 50", {kDurationScaleTo, 0, 100, 100, 50}, end, {n(S, 101), n(S + 1, 1)},
       {n(S, RoundHalfAway(101 * 0.5)), n(S + 1, 1)}},
      {"scale from 100 to 200", {kDurationScaleFrom, 0, 100, 200}, end,
       {n(S, 100), n(S + 500, 100), n(S + 999, 100)},
       {n(S, 100), n(S + 500, RoundHalfAway(100 * (100 + RoundHalfAway(500 * 100 / 1000.0)) / 100.0)),
        n(S + 999, RoundHalfAway(100 * (100 + RoundHalfAway(999 * 100 / 1000.0)) / 100.0))}},
      {"extend to the next chord", {kDurationExtend, 0, 100, 100, 100, 0, 10}, end,
       {n(S, 10, 60), n(S + 4, 10, 64), n(S + 9, 10, 67), n(S + 300, 10, 60), n(S + 305, 10, 64)},
       {n(S, 300, 60), n(S + 4, 296, 64), n(S + 9, 291, 67), n(S + 300, 1000 - 300, 60), n(S + 305, 1000 - 305, 64)}},
      {"extend over a gap longer than a note lasts", {kDurationExtend, 0, 100, 100, 100, 0, 10}, S + 100000,
       {n(S, 10), n(S + 70000, 10), n(S + 99990, 20)},
       {n(S, 65535), n(S + 70000, 29990), n(S + 99990, 20)}},
      {"concatenate by 96", {kDurationSet, 96, 100, 100, 100, 0, 10, 0, kDurationConcatenate}, end,
       {n(S, 10), n(S + 10, 10, 64), n(S + 500, 10), n(S + 505, 10, 64), n(S + 900, 10)},
       {n(S, 96), n(S, 96, 64), n(S + 96, 96), n(S + 96, 96, 64), n(S + 192, 96)}},
      {"trim with a gap of 5", {kDurationAdd, 0, 100, 100, 100, 0, 10, 5, kDurationTrim}, end,
       {n(S, 100), n(S + 50, 20), n(S + 60, 10, 61)}, {n(S, 45), n(S + 50, 50), n(S + 60, 10, 61)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Give(0, c.song);
    SelectRange(S, c.rangeEnd);
    const std::vector<uint8_t> before = ListBytes(0);
    gDurationSettings = c.p;
    RunDuration();
    EXPECT_EQ(Read(0), c.expected);
    UndoLastStep();
    EXPECT_EQ(ListBytes(0), before);
    // The list is freed here because the next case gives the track another.
    DisposeHandleAndClear(&TrackAt(0)->eventList);
  }
}

}  // namespace
