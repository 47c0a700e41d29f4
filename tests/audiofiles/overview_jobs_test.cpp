// Overviews built on the builder thread: the same overview as a build in
// place, collected only by the user-interface thread; a stop drops queued
// and unfinished work and leaves the tracks asking again; an edit while a
// build is pending cancels it rather than patching what is not there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_builder.h"
#include "audiofiles/overview_jobs.h"
#include "audiofiles/overview_upkeep.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/waveform_drawing.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/test_env.h"

namespace {

class OverviewJobs : public ::testing::Test {
 protected:
  void SetUp() override { song_ = MakeTempoSong(); }
  void TearDown() override {
    WaitForOverviewBuilder();
    for (Handle data : data_) {
      DropTrackOverview(data);
      TbHandleDispose(AudioChannelDataOf(data)->regions);
      TbHandleDispose(data);
    }
    ReleaseTestAudioFiles();
    FreeTempoSong(song_);
  }

  // Mono 16-bit audio data over a file of a ramp of `frames` frames.
  Handle RampAudio(int32_t frames, int32_t step) {
    std::vector<int> values;
    for (int32_t f = 0; f < frames; ++f) values.push_back(int(int16_t((f * step) % 60000 - 30000)));
    const uint16_t file = EnterTestAudioFile("jobs", BigEndian16(values));
    const Handle table = NewTestRegionTable({{file, 0, uint64_t(frames), false}}, 1, 16, 44100.0f);
    const Handle data = NewTestAudioData(table, kSampleTwos, 1, 16, 44100.0f);
    data_.push_back(data);
    return data;
  }

  static std::vector<uint8_t> Bytes(Handle block) {
    const auto* at = static_cast<const uint8_t*>(TbHandleDeref(block));
    return at ? std::vector<uint8_t>(at, at + TbHandleSize(block)) : std::vector<uint8_t>{};
  }

  static std::vector<uint8_t> BuiltInPlace(Handle data) {
    OSErr status = 1;
    const Handle block = BuildTrackOverview(data, 1, 0, &status);
    EXPECT_EQ(status, noErr);
    std::vector<uint8_t> bytes = Bytes(block);
    if (block != 0) TbHandleDispose(block);
    return bytes;
  }

  // Packed fields, read by value.
  static Handle OverviewOf(Handle data) { return Handle(AudioChannelDataOf(data)->overview); }
  static int8_t StateOf(Handle data) { return int8_t(AudioChannelDataOf(data)->overviewState); }

  static void WaitUntilBuilderIdle() {
    while (IsOverviewBuildRunning()) std::this_thread::yield();
  }

  Handle song_ = 0;
  std::vector<Handle> data_;
};

TEST_F(OverviewJobs, BackgroundBuildsEqualBuildsInPlaceAndWaitToBeCollected) {
  const Handle a = RampAudio(200000, 7);
  const Handle b = RampAudio(90000, 13);
  const std::vector<uint8_t> wantA = BuiltInPlace(a);
  const std::vector<uint8_t> wantB = BuiltInPlace(b);
  ASSERT_FALSE(wantA.empty());

  ASSERT_EQ(QueueOverviewJob(a), noErr);
  ASSERT_EQ(QueueOverviewJob(b), noErr);
  EXPECT_EQ(StateOf(a), kOverviewStateBuilding);
  WaitUntilBuilderIdle();
  EXPECT_EQ(OverviewOf(a), 0u) << "nothing is stored from the builder thread";
  EXPECT_TRUE(IsOverviewJobPending(a));
  EXPECT_EQ(CollectBuiltOverviews(), 2);
  EXPECT_EQ(StateOf(a), kOverviewStateReady);
  EXPECT_EQ(Bytes(OverviewOf(a)), wantA);
  EXPECT_EQ(Bytes(OverviewOf(b)), wantB);
  EXPECT_FALSE(IsOverviewJobPending(a));

  // A job queued after the thread ended starts a new one.
  DropTrackOverview(b);
  ASSERT_EQ(QueueOverviewJob(b), noErr);
  WaitUntilBuilderIdle();
  EXPECT_EQ(CollectBuiltOverviews(), 1);
  EXPECT_EQ(Bytes(OverviewOf(b)), wantB);
}

TEST_F(OverviewJobs, AStopLeavesNothingHalfDoneAndTheTracksAskAgain) {
  std::vector<Handle> tracks;
  for (int i = 0; i < 4; ++i) tracks.push_back(RampAudio(400000, 3 + i));
  for (Handle data : tracks) ASSERT_EQ(QueueOverviewJob(data), noErr);
  WaitForOverviewBuilder();
  EXPECT_FALSE(IsOverviewBuildRunning());
  EXPECT_EQ(CollectBuiltOverviews(), 0);
  for (Handle data : tracks) {
    EXPECT_EQ(StateOf(data), kOverviewStateReady);
    EXPECT_EQ(OverviewOf(data), 0u);
    EXPECT_FALSE(IsOverviewJobPending(data));
  }
  // The builder works again after a stop.
  ASSERT_EQ(QueueOverviewJob(tracks[0]), noErr);
  WaitUntilBuilderIdle();
  EXPECT_EQ(CollectBuiltOverviews(), 1);
  EXPECT_NE(OverviewOf(tracks[0]), 0u);
}

TEST_F(OverviewJobs, AnEditWhileABuildIsPendingCancelsIt) {
  const Handle data = RampAudio(300000, 5);
  ASSERT_EQ(QueueOverviewJob(data), noErr);
  OverviewInsertTicks(data, 10, 20);
  EXPECT_FALSE(IsOverviewJobPending(data));
  EXPECT_EQ(OverviewOf(data), 0u);
  EXPECT_EQ(StateOf(data), kOverviewStateReady);
  EXPECT_EQ(CollectBuiltOverviews(), 0);
}

TEST_F(OverviewJobs, UnreadableFormatsAreMarkedAndNotQueued) {
  const Handle data = RampAudio(1000, 1);
  AudioChannelDataOf(data)->format.code = FourCC("MAC3");
  EXPECT_EQ(QueueOverviewJob(data), kErrUnreadableSamples);
  EXPECT_EQ(StateOf(data), kOverviewStateUnreadable);
  EXPECT_FALSE(IsOverviewJobPending(data));
}

// An overview is stamped with what it was built from: after the regions
// or the tempo map change, by whatever means, the lane builds it again
// rather than showing the old audio.
TEST_F(OverviewJobs, AnOverviewOfChangedAudioOrTempoIsBuiltAgain) {
  const Handle data = RampAudio(120000, 11);
  WaveformView view;
  view.lane = Rect{0, 0, 40, 200};
  view.endTick = 5000;
  for (int change = 0; change < 3; ++change) {
    SCOPED_TRACE("change " + std::to_string(change));
    const std::vector<uint8_t> want = BuiltInPlace(data);
    StoreBuiltOverview(data, BuildTrackOverview(data, 1, 0, nullptr));
    const Handle current = OverviewOf(data);
    EXPECT_EQ(Bytes(current), want);
    EXPECT_FALSE(DrawTrackWaveform(data, view)) << "a current overview is drawn as it is";
    EXPECT_EQ(OverviewOf(data), current);
    if (change == 0) {
      static_cast<AudioRegion*>(TbHandleDeref(AudioChannelDataOf(data)->regions))->length = 60000;
    } else if (change == 1) {
      static_cast<AudioRegion*>(TbHandleDeref(AudioChannelDataOf(data)->regions))->byteOffset = 2000;
    } else {
      gCurrentSection->defaultTempo = 900;
    }
    const std::vector<uint8_t> changed = BuiltInPlace(data);
    ASSERT_NE(changed, want);
    EXPECT_TRUE(DrawTrackWaveform(data, view)) << "built again in the background";
    EXPECT_EQ(OverviewOf(data), 0u);
    WaitUntilBuilderIdle();
    EXPECT_EQ(CollectBuiltOverviews(), 1);
    EXPECT_EQ(Bytes(OverviewOf(data)), changed);
    DropTrackOverview(data);
  }
}

}  // namespace
