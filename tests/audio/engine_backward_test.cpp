// The fixture song played backwards from bar 4 through the capture device:
// each half is read towards the song's start and turned round before it is
// played, so track B's ramp comes out reversed, frame for frame, across
// every switch of halves and for any block length, and the node falls
// silent once it reaches the song's first frame; track A, resampled and
// started past its material's end, plays the silence up to it and then its
// regions in reverse, its counted loop as many times as forwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "midi/playback/transport.h"
#include "tests/audio/engine_song.h"

namespace {

constexpr int32_t kBar4Tick = 1 + 3 * 4 * 384;

class EngineBackward : public EngineSong, public ::testing::WithParamInterface<int32_t> {
 protected:
  void TearDown() override {
    if (gEngineRunning.load() != 0) StopAudioEngine(kStopRelease, false);
    EngineSong::TearDown();
  }

  // Track B plays at its output's level and pan: the automation of the
  // forward run has no part in what the reversal shows.
  void DropTrackBAutomation() {
    SetCurrentTrackIndex(kTrackB);
    auto* data = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
    if (data->automation != 0) TbHandleDispose(data->automation);
    data->automation = 0;
  }

  // Plays the song backwards from bar 4 down past its first frame by a few
  // blocks (the nodes then play silence); the capture holds `frames`.
  void CaptureBackwardsFromBar4(int32_t blockFrames, int64_t frames) {
    const int64_t bar4 = Bar4();
    InstallCapture(blockFrames, 32, false);
    const PositionRecord start{kBar4Tick, 0, 0.0f}, end{1, 0, 0.0f};
    ASSERT_EQ(StartAudioEngine(&start, &end, 0, nullptr, kEngineModeBackward), noErr);
    ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr);
    // Each half records where it starts playing: half 0 at bar 4, half 1 a
    // half's frames below it (where an edit of the track re-seeks them).
    AudioChannelNode* nodeB = gCaptureDevice.ops.nodeList;
    while (nodeB != nullptr && nodeB->outputPair != kTrackB) nodeB = nodeB->next;
    ASSERT_NE(nodeB, nullptr);
    EXPECT_EQ(nodeB->halfRegionPosition[0], bar4);
    EXPECT_EQ(nodeB->halfRegionPosition[1], bar4 - nodeB->halfFrames);
    ASSERT_EQ(StartActiveDrivers(), noErr);
    const int64_t bound = frames / blockFrames + 64;
    for (int64_t b = 0; b < bound && gCaptureDevice.capturedFrames.load() < frames; ++b) StepCaptureBlocks(1);
    ASSERT_GE(gCaptureDevice.capturedFrames.load(), frames);
    EXPECT_EQ(gEngineError.load(), 0);
  }

  static int64_t Bar4() { return ReferenceTickFrame(kBar4Tick, {{1, 120.0}, {3073, 90.0}}, 384, kDeviceRate); }

  // Plays the song backwards from bar 4 and compares tracks A and B with
  // their reversed references.
  void PlayBackwardsFromBar4(int32_t blockFrames) {
    DropTrackBAutomation();
    const int64_t bar4 = Bar4();
    ASSERT_EQ(bar4, 320000);
    const int64_t frames = bar4 + 8 * blockFrames;
    CaptureBackwardsFromBar4(blockFrames, frames);
    if (HasFatalFailure()) return;

    const auto [gainLeft, gainRight] = ReferencePanGains(ReferenceMasterScale(kUnityGain, kMasterScale), 64);
    const double scale = ReferenceFloatScale(24) / 32768.0;
    std::string firstDifference;
    for (int64_t k = 0; k < frames && firstDifference.empty(); ++k) {
      const int64_t source = bar4 - 1 - k;
      const double left = source >= 0 ? TrackBLeft(source) * scale * gainLeft : 0.0;
      const double right = source >= 0 ? TrackBRight(source) * scale * gainRight : 0.0;
      const double gotLeft = CapturedSample(kTrackB, k, 0);
      const double gotRight = CapturedSample(kTrackB, k, 1);
      if (std::fabs(gotLeft - left) > 1e-6 || std::fabs(gotRight - right) > 1e-6) {
        firstDifference = "frame " + std::to_string(k) + ": " + std::to_string(gotLeft) + ", " +
                          std::to_string(gotRight) + " wanted " + std::to_string(left) + ", " + std::to_string(right);
      }
    }
    EXPECT_EQ(firstDifference, "");

    // Track A, resampled from 44.1 kHz, starts past the end of its regions:
    // the silence up to their end, then every pass of its looped last
    // region, the gap and the region before it, read towards the start and
    // interpolated in playing order.
    const int64_t fileStart = int64_t(double(bar4) * kTrackARate / kDeviceRate + 0.5);
    const int64_t regionsEnd = kGapStart + kGapFrames + kLoopFrames;
    std::vector<double> reversed(size_t(fileStart - regionsEnd), 0.0);
    for (int32_t pass = 0; pass < kLoopRepeats; ++pass) {
      for (int64_t m = kLoopFrames - 1; m >= 0; --m) reversed.push_back(TrackASample(kBurstAt[2] + m));
    }
    reversed.insert(reversed.end(), size_t(kGapFrames), 0.0);
    for (int64_t m = kRegion1Frames - 1; m >= 0; --m) reversed.push_back(TrackASample(kBurstAt[2] + m));
    const float step = float(kTrackARate / kDeviceRate);
    const int64_t framesA = std::min<int64_t>(frames, int64_t(double(reversed.size() - 2) / step));
    const std::vector<double> a = ReferenceInterpolation(reversed, step, framesA);
    const auto [aLeft, aRight] = ReferencePanGains(ReferenceMasterScale(kUnityGain, kMasterScale), kTrackPan[kTrackA]);
    firstDifference.clear();
    bool sounded = false;
    for (int64_t k = 0; k < framesA && firstDifference.empty(); ++k) {
      const double x = a[size_t(k)] * ReferenceFloatScale(16) / 32768.0;
      const double gotLeft = CapturedSample(kTrackA, k, 0);
      const double gotRight = CapturedSample(kTrackA, k, 1);
      sounded = sounded || gotLeft != 0.0;
      if (std::fabs(gotLeft - x * aLeft) > 1e-5 || std::fabs(gotRight - x * aRight) > 1e-5) {
        firstDifference = "A frame " + std::to_string(k) + ": " + std::to_string(gotLeft) + " wanted " +
                          std::to_string(x * aLeft);
      }
    }
    EXPECT_EQ(firstDifference, "");
    EXPECT_TRUE(sounded) << "track A played nothing";
    StopAudioEngine(kStopRelease, false);
  }
};

TEST_P(EngineBackward, TrackBRampComesOutReversedFromBar4) { PlayBackwardsFromBar4(GetParam()); }

// A reverse run plays straight through the transport's cycle, its stream as
// its play position: with the cycle over bars 2 and 3 switched on, track B
// still comes out reversed frame for frame down to the song's start, and
// track A's counted loop plays its three passes and then the gap and the
// region before it (a stream that followed the cycle would repeat the loop
// for ever).
TEST_P(EngineBackward, ATransportCycleLeavesTheReverseRunStraight) {
  gCueStart = {1537, 0, 0.0f};
  gCueEnd = {3073, 0, 0.0f};
  gCycleOn = 1;
  PlayBackwardsFromBar4(GetParam());
  gCycleOn = 0;
}

// Track B's automation played backwards from bar 4: each event takes
// effect where the reverse run crosses it, the frame below it playing at
// the value before it (the earlier event's, or the output's own where no
// earlier event set it): the pan goes back to the centre below its event
// in the middle of a block, the level back to unity below bar 2.
TEST_P(EngineBackward, TrackBAutomationTurnsBackAtEachEventsFrame) {
  const int64_t bar4 = Bar4();
  const int64_t frames = bar4 + 8 * GetParam();
  CaptureBackwardsFromBar4(GetParam(), frames);
  if (HasFatalFailure()) return;
  const double scale = ReferenceFloatScale(24) / 32768.0;
  std::string firstDifference;
  for (int64_t k = 0; k < frames && firstDifference.empty(); ++k) {
    const int64_t source = bar4 - 1 - k;
    const int32_t level = source >= int64_t(kLevelEventFrame) ? kLevelEventGain : kUnityGain;
    const int32_t pan = source >= int64_t(kPanEventFrame) ? kPanEventPan : 64;
    const auto [gainLeft, gainRight] = ReferencePanGains(ReferenceMasterScale(level, kMasterScale), pan);
    const double left = source >= 0 ? TrackBLeft(source) * scale * gainLeft : 0.0;
    const double right = source >= 0 ? TrackBRight(source) * scale * gainRight : 0.0;
    const double gotLeft = CapturedSample(kTrackB, k, 0);
    const double gotRight = CapturedSample(kTrackB, k, 1);
    if (std::fabs(gotLeft - left) > 1e-6 || std::fabs(gotRight - right) > 1e-6) {
      firstDifference = "frame " + std::to_string(k) + " (song frame " + std::to_string(source) +
                        "): " + std::to_string(gotLeft) + ", " + std::to_string(gotRight) + " wanted " +
                        std::to_string(left) + ", " + std::to_string(right);
    }
  }
  EXPECT_EQ(firstDifference, "");
  StopAudioEngine(kStopRelease, false);
}

INSTANTIATE_TEST_SUITE_P(BlockLengths, EngineBackward, ::testing::Values(64, 256));

}  // namespace
