// The loop button of an audio track switched while the song plays: the
// node streaming the track turns back at the loop's end from its next
// halves on (the end of the track's loop record, or the track's own end
// when it has none), and a track whose loop goes off reads on past the old
// end, from the song's place, without stopping the song.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "audio/graph/channel_node.h"
#include "audio/streams/region_stream.h"
#include "editors/track_toggles.h"
#include "midi/playback/transport.h"
#include "model/audio_records.h"
#include "model/loops.h"
#include "model/region_table.h"
#include "model/section_flags.h"
#include "model/track_end.h"
#include "platform/memory.h"
#include "tests/audio/ramp_song.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int32_t kTicksPerQuarter = 384;
constexpr int32_t kOneBarEnd = 1 + 4 * kTicksPerQuarter;
constexpr int32_t kTwoBarsEnd = 1 + 8 * kTicksPerQuarter;

// The frame at which the song reaches a tick, from the fixture's tempo map.
int64_t FrameOfTick(int32_t tick) {
  return ReferenceTickFrame(tick, {{1, 120.0}, {kTwoBarsEnd, 90.0}}, kTicksPerQuarter, kDeviceRate);
}

// Track C plays the ramp.
class TrackLoopSwitch : public RampSong {
 protected:
  void TearDown() override {
    if (gPlaying != 0) StopPlaying();
    DropLoopRecord();
    RampSong::TearDown();
  }

  void DropLoopRecord() {
    SetCurrentTrackIndex(kTrackC);
    gCurrentTrack->playFlags &= uint8_t(~kTrackLoops);
    if (loops_ == 0) return;
    gCurrentTrack->loopRecord = 0;
    TbHandleDispose(loops_);
    loops_ = 0;
  }

  // Track C plays the ramp's first `frames` frames up to `trackEnd`; with
  // `loopEnd` it holds a loop record ending there; with `loops` its loop
  // button is on as the song starts.
  void GiveTrackCTheRamp(int64_t frames, int32_t trackEnd, int32_t loopEnd, bool loops) {
    Handle table = MakeRegionTable(ramp_, {{ramp_.index, 0, frames}});
    ASSERT_NE(table, Handle(0));
    GiveTrackAudio(kTrackC, ramp_, table);
    SetTrackEndTick(trackEnd);
    if (loopEnd != 0) {
      loops_ = TbHandleNewZeroed(kNewLoopRecordSize);
      ASSERT_NE(loops_, Handle(0));
      static_cast<LoopRecordHeader*>(TbHandleDeref(loops_))->trackEnd = loopEnd;
      gCurrentTrack->loopRecord = loops_;
    }
    if (loops) gCurrentTrack->playFlags |= kTrackLoops;
  }

  static bool CaptureReaches(int64_t frames) {
    return WaitUntil([&] { return Captured() >= frames || gEngineError.load() != 0; }, std::chrono::seconds(30)) &&
           Captured() >= frames;
  }

  Handle loops_ = 0;
};

// Each row plays the song from its start, presses track C's loop button
// at `switchAt` and runs on to `until`. Before the press the track plays
// as it started; from two halves after it on (the halves read ahead hold
// what was read before it) as the loop now says: a loop turns back at its
// end, and a track whose node had ended plays again from the song's place
// in it; a track that loops no more plays the file's frame at the song's
// frame, and silence past its material (never the loop's start again).
TEST_F(TrackLoopSwitch, TheStreamTakesTheLoopAsSwitchedFromItsNextHalvesOn) {
  // The track's own material: a bar and a half of the ramp, its end
  // rounded up to the bar after it.
  const int64_t material = FrameOfTick(1 + 6 * kTicksPerQuarter);
  const int64_t twoBars = FrameOfTick(kTwoBarsEnd);
  const auto played = [material](int64_t f) { return f < material ? f : 0; };
  const auto loopedOverTrack = [&](int64_t f) { return played(f % twoBars); };
  // A loop record whose end lies inside a ramp that runs through the song.
  const int64_t oneBar = FrameOfTick(kOneBarEnd);
  const auto straight = [](int64_t f) { return f; };
  const auto loopedOverRecord = [oneBar](int64_t f) { return f % oneBar; };
  struct Case {
    const char* name;
    int64_t frames;   // of the ramp the track's one region plays
    int32_t trackEnd;
    int32_t loopEnd;  // of its loop record, 0: none
    bool loopsAtStart;
    int64_t loopFrames;
    int64_t switchAt;
    bool ranOut;  // the track's node has ended by the switch
    std::function<int64_t(int64_t)> before, after;
  };
  const Case cases[] = {
      {"switched on: over the track's length", material, kTwoBarsEnd, 0, false, twoBars, 30000, false, played,
       loopedOverTrack},
      {"switched on: up to the loop record's end", kSongFrames, kFourBarsEnd, kOneBarEnd, false, oneBar, 30000, false,
       straight, loopedOverRecord},
      {"switched on after the track ran out: on from the song's place in the loop", material, kTwoBarsEnd, 0, false,
       twoBars, twoBars + 60000, true, played, loopedOverTrack},
      {"switched off in the first pass: on past the old end", material, kTwoBarsEnd, 0, true, twoBars, 30000, false,
       loopedOverTrack, played},
      {"switched off in the second pass: at the song's place", material, kTwoBarsEnd, 0, true, twoBars,
       twoBars + 30000, false, loopedOverTrack, played},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GiveTrackCTheRamp(c.frames, c.trackEnd, c.loopEnd, c.loopsAtStart);
    AudioChannelNode* node = PlayTrackCStepped();
    ASSERT_NE(node, nullptr);
    const int64_t half = node->halfFrames;
    ASSERT_LT(c.switchAt + 2 * half, c.loopFrames * (c.switchAt / c.loopFrames + 1)) << "the halves reach the loop's end";

    StepTo(c.switchAt);
    ASSERT_EQ(gEngineError.load(), 0);
    const int64_t switched = Captured();
    EXPECT_EQ(FirstMismatch(0, switched, c.before), -1) << "the track did not play as it started";
    EXPECT_EQ(node->finished.load() != 0, c.ranOut);
    SetCurrentTrackIndex(kTrackC);
    ToggleTrackLoop();
    EXPECT_EQ((gCurrentTrack->playFlags & kTrackLoops) != 0, !c.loopsAtStart);
    EXPECT_FALSE(TransportRequestHas(kTransportStop)) << "the switch stopped the song";

    const int64_t until = std::min(kSongFrames, (c.switchAt / c.loopFrames + 2) * c.loopFrames + 20000);
    StepTo(until);
    ASSERT_EQ(gEngineError.load(), 0);
    EXPECT_EQ(FirstMismatch(switched + 2 * half, until, c.after), -1) << "the stream did not follow the switch";
    StopPlaying();
    DropLoopRecord();
  }
}

// The same switches while the device's own thread renders and the disk
// worker reads: a track switched to loop in its first pass turns back at
// its end, and one whose node had ended comes back (on the device thread)
// at the song's place in its loop.
TEST_F(TrackLoopSwitch, TheSwitchIsFollowedWhileTheDeviceThreadRenders) {
  const int64_t material = FrameOfTick(1 + 6 * kTicksPerQuarter);
  const int64_t twoBars = FrameOfTick(kTwoBarsEnd);
  const auto played = [material](int64_t f) { return f < material ? f : 0; };
  const auto looped = [&](int64_t f) { return played(f % twoBars); };
  for (const int64_t switchAt : {int64_t(30000), twoBars + 60000}) {
    SCOPED_TRACE(switchAt);
    GiveTrackCTheRamp(material, kTwoBarsEnd, 0, false);
    InstallCapture(256, 32, true);
    // Blocks at the device's own pace: faster than that, a loaded machine's
    // disk worker falls behind and the run stops as a slow disk would.
    gCaptureDevice.blockPeriod = std::chrono::microseconds(256 * 1000000 / int32_t(kDeviceRate));
    PlayFromStart();
    ASSERT_NE(gPlaying, 0);
    AudioChannelNode* node = NodeOfTrack(kTrackC);
    ASSERT_NE(node, nullptr);
    const int64_t half = node->halfFrames;
    ASSERT_TRUE(CaptureReaches(switchAt)) << "the device did not render, error " << gEngineError.load();
    const int64_t before = Captured();
    SetCurrentTrackIndex(kTrackC);
    ToggleTrackLoop();
    const int64_t follows = Captured() + 2 * half;
    ASSERT_LT(follows, (switchAt / twoBars + 1) * twoBars) << "the device ran past the loop's end";
    const int64_t until = std::min(kSongFrames, follows + twoBars);
    ASSERT_TRUE(CaptureReaches(until)) << "the device did not render on, error " << gEngineError.load();
    EXPECT_EQ(gEngineError.load(), 0);
    EXPECT_EQ(FirstMismatch(0, before, played), -1) << "the track did not play as it started";
    EXPECT_EQ(FirstMismatch(follows, until, looped), -1) << "the stream did not follow the switch";
    StopPlaying();
    DropLoopRecord();
  }
}

}  // namespace
