// The MIDI sync output as a slave receives it while the song plays through
// the transport: the song position, Start or Continue, and MIDI clocks on
// the grid of the position the slave was sent to, at the start and after
// every cycle jump.
#include <vector>

#include "tests/midi/playback_transport_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kTicksPerClock = 16;  // 384 per quarter, 24 clocks per quarter
constexpr int32_t kTicksPerSixteenth = 96;
constexpr int32_t kAnyTick = -1;  // a song position goes out before play, at no tick of its own

Bytes SongPositionBytes(int32_t sixteenths) {
  return {kSongPositionByte, uint8_t(sixteenths & 0x7F), uint8_t(sixteenths >> 7)};
}

// The messages of one start (or restart at a cycle jump) from `start`: the
// position and Start or Continue, then every clock until `end` on the grid
// that begins at `firstClock`.
void AppendStart(std::vector<SentMessage>* out, bool songPosition, int32_t start, int32_t firstClock, int32_t end,
                 int32_t positionTick) {
  const int32_t sixteenths = (firstClock - 1) / kTicksPerSixteenth;
  if (songPosition && sixteenths != 0) out->push_back({positionTick, SongPositionBytes(sixteenths)});
  out->push_back({start, Bytes{songPosition && sixteenths != 0 ? kContinueByte : kStartByte}});
  for (int32_t tick = firstClock; tick < end; tick += kTicksPerClock) out->push_back({tick, Bytes{kMidiClockByte}});
}

// The song position sent before play carries whatever tick the idle clock
// had reached: it is compared without it.
std::vector<SentMessage> WithoutFirstPositionTick(std::vector<SentMessage> sync) {
  if (!sync.empty() && sync[0].bytes[0] == kSongPositionByte) sync[0].tick = kAnyTick;
  return sync;
}

}  // namespace

class SyncOut : public TransportSong {};

// From bar 2 and from inside it: with song positions the slave is sent to
// the start (or the next sixteenth) and continues with clocks at once on
// that grid; without them it starts from its top on the next whole note.
TEST_F(SyncOut, StartInsideTheSongPutsTheFirstClockOnTheGridOfThePositionSent) {
  struct Case {
    bool songPosition;
    int32_t start;
    int32_t firstClock;
  };
  const Case cases[] = {
      {true, 1537, 1537},   // bar 2: sixteenth 16, clocks at once
      {true, 1547, 1633},   // 10 ticks into sixteenth 16: from sixteenth 17
      {true, 1, 1},         // the top: Start, no position
      {false, 1537, 1537},  // a whole note: clocks at once
      {false, 1600, 3073},  // inside bar 2: from the next whole note
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "song position " << c.songPosition << ", start " << c.start);
    gSendSongPosition = c.songPosition ? 1 : 0;
    LocateSongPosition(c.start);
    ClearSent();
    Request(kTransportPlay);
    const int32_t stopAt = c.firstClock + 200;
    RunClockToTick(stopAt);
    Request(kTransportStop);
    SettleTransport();
    ASSERT_TRUE(TransportAtRest());
    std::vector<SentMessage> expected;
    AppendStart(&expected, c.songPosition, c.start, c.firstClock, stopAt, kAnyTick);
    expected.push_back({stopAt, Bytes{kStopByte}});
    EXPECT_EQ(WithoutFirstPositionTick(SyncMessages(Sent(1))), expected);
  }
}

// Three cycle jumps back to the cue start: at each the slave is stopped,
// sent to the cue start and started again, and the clocks resume on the
// start's grid; the last pass plays out to the cue end and stops.
TEST_F(SyncOut, CycleJumpsSendTheSlaveBackToTheCueStartOnItsGrid) {
  struct Case {
    bool songPosition;
    int32_t cueStart;
    int32_t firstClock;
  };
  const Case cases[] = {
      {true, 1537, 1537},
      {true, 1547, 1633},
      {false, 1537, 1537},
  };
  constexpr int32_t kCueEnd = 2305;  // bar 2, beat 3
  constexpr int32_t kJumps = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "song position " << c.songPosition << ", cue start " << c.cueStart);
    gSendSongPosition = c.songPosition ? 1 : 0;
    gCueStart = {c.cueStart, 0, 0.0f};
    gCueEnd = {kCueEnd, 0, 0.0f};
    gEngineEvents.store(kEngineCueCycling);
    gCycleHook.store([] {
      if (gCyclePassCount.load() >= kJumps) gCycleOn = 0;
    });
    ClearSent();
    Request(kTransportCue);
    ASSERT_TRUE(IsMidiClockPlaying());
    RunClockUntilStopped(100000);
    SettleTransport();
    ASSERT_TRUE(TransportAtRest());
    EXPECT_EQ(gCyclePassCount.load(), kJumps);

    std::vector<SentMessage> expected;
    AppendStart(&expected, c.songPosition, c.cueStart, c.firstClock, kCueEnd, kAnyTick);
    for (int32_t jump = 0; jump < kJumps; ++jump) {
      // The jump runs in the step of the cue end, which then plays the cue
      // start: its messages carry the start tick.
      expected.push_back({c.cueStart, Bytes{kStopByte}});
      AppendStart(&expected, c.songPosition, c.cueStart, c.firstClock, kCueEnd, c.cueStart);
    }
    expected.push_back({kCueEnd, Bytes{kStopByte}});
    EXPECT_EQ(WithoutFirstPositionTick(SyncMessages(Sent(1))), expected);
    gEngineEvents.store(0);
  }
}
