// The loop button switched while the song plays, on the stepped clock: a
// track that had run out plays on from the song's place folded into its
// length, and a track that stops looping sends nothing past its own end.
#include <gtest/gtest.h>

#include <vector>

#include "editors/track_toggles.h"
#include "midi/clock/transport_state.h"
#include "model/current_state.h"
#include "model/section_flags.h"
#include "tests/midi/playback_transport_fixture.h"

namespace {

class TrackLoopWhilePlaying : public TransportSong {};

constexpr uint8_t kLoopTrackNoteOn = 0x93;  // channel 4
constexpr int32_t kLoopTrackEvents[] = {1, 90};

TEST_F(TrackLoopWhilePlaying, ATrackPlaysOnFromTheSongsPlaceAndStopsWhenItStopsLooping) {
  // Both switches fall between the loop track's events.
  constexpr int32_t kOffAt = 300, kOnAt = 700, kEndAt = 1000;
  SetCurrentTrackIndex(kLoopTrack);
  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockToTick(kOffAt);
  ToggleTrackLoop();
  EXPECT_EQ(TrackAt(kLoopTrack)->playFlags & kTrackLoops, 0);
  RunClockToTick(kOnAt);
  ToggleTrackLoop();
  EXPECT_NE(TrackAt(kLoopTrack)->playFlags & kTrackLoops, 0);
  RunClockToTick(kEndAt);
  Request(kTransportStop);
  SettleTransport();
  ASSERT_TRUE(TransportAtRest());

  // A looping track plays at song tick t what lies at ((t - 1) mod
  // (end - 1)) + 1 of its own; one that does not, what lies at t.
  std::vector<int32_t> expected;
  for (int32_t t = 1; t <= kEndAt; ++t) {
    const bool loops = t <= kOffAt || t > kOnAt;
    const int32_t own = loops ? (t - 1) % (kLoopTrackEnd - 1) + 1 : t;
    for (int32_t at : kLoopTrackEvents)
      if (own == at) expected.push_back(t);
  }
  std::vector<int32_t> sentAt;
  for (const SentMessage& m : Sent(1)) {
    if (m.bytes.size() == 3 && m.bytes[0] == kLoopTrackNoteOn && m.bytes[2] != 0) sentAt.push_back(m.tick);
  }
  EXPECT_EQ(sentAt, expected);
}

}  // namespace
