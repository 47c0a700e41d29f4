// The pass a loop's bracket shows while the song plays through it on the
// stepped clock: from 1 in the loop's first pass up to its count, and
// nothing once the song is past the loop or stopped.
#include <gtest/gtest.h>

#include "editors/loop_brackets.h"
#include "midi/clock/transport_state.h"
#include "model/current_state.h"
#include "model/loops.h"
#include "tests/midi/playback_transport_fixture.h"

namespace {

constexpr int32_t kLoopStart = 1, kLoopLength = 96, kLoopCount = 3;

class LoopPassPlay : public TransportSong {};

TEST_F(LoopPassPlay, ThePassCountsWhileTheSongPlaysThroughTheLoop) {
  Track* track = GetTrackByIndex(kNotesTrack);
  const LoopParameters loop{kLoopStart, kLoopStart + kLoopLength, kLoopCount};
  ASSERT_EQ(AddLoopEntry(&loop, track), 0);
  LocateSongPosition(kLoopStart);
  Request(kTransportPlay);
  ASSERT_NE(gPlaying, 0);
  for (int32_t pass = 1; pass <= kLoopCount; ++pass) {
    const int32_t tick = kLoopStart + (pass - 1) * kLoopLength + kLoopLength / 2;
    RunClockToTick(tick);
    ASSERT_TRUE(IsMidiClockPlaying());
    EXPECT_EQ(CurrentLoopPass(GetTrackByIndex(kNotesTrack), 0, gTickCount.load()), pass) << "at " << tick;
  }
  RunClockToTick(kLoopStart + kLoopCount * kLoopLength + 10);
  EXPECT_EQ(CurrentLoopPass(GetTrackByIndex(kNotesTrack), 0, gTickCount.load()), 0) << "past the loop";
  Request(kTransportStop);
  SettleTransport();
  ASSERT_EQ(gPlaying, 0);
  EXPECT_EQ(CurrentLoopPass(GetTrackByIndex(kNotesTrack), 0, kLoopStart), 0) << "stopped";
}

}  // namespace
