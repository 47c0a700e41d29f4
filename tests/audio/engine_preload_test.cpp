// Short regions preloaded for a run and the copies of their tables: an undo
// step taken while the song plays copies a track whose slices the engine
// holds in memory. The copy must hold none of the run's blocks, nor the
// engine's node: once the run has freed them, the step undone plays its
// slices as before and names no node of the past run. Played through the
// stepped capture device.
#include <gtest/gtest.h>

#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/engine_start.h"
#include "audio/streams/region_stream.h"
#include "model/track_numbers.h"
#include "model/undo_exchange.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "model/undo_wrappers.h"
#include "tests/audio/engine_song.h"

namespace {

// Track D plays its file in slices short enough to be preloaded (one byte
// a frame, at most kPreloadRegionBytes each), then nothing.
constexpr int64_t kSliceFrames = 1000;
constexpr int32_t kSlices = 24;
constexpr int64_t kSlicedFrames = kSliceFrames * kSlices;
static_assert(kSliceFrames <= kPreloadRegionBytes);

class EnginePreload : public EngineSong {
 protected:
  void SetUp() override {
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    std::vector<RegionSpec> slices;
    for (int32_t i = 0; i < kSlices; ++i) slices.push_back({files_[kTrackD].index, i * kSliceFrames, kSliceFrames});
    SetCurrentTrackIndex(kTrackD);
    auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
    const Handle table = MakeRegionTable(files_[kTrackD], slices);
    ASSERT_NE(table, Handle(0));
    TbHandleDispose(channel->regions);
    channel->regions = table;
    // The undo store exchanges tracks by their numbers.
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      SetCurrentTrackIndex(i);
      gCurrentTrack->number = uint8_t(i);
    }
    RebuildTrackNumberMap();
    ASSERT_EQ(AllocUndoStore(10), noErr);
  }
  void TearDown() override {
    if (gUndoStore != nullptr) {
      DropUndoRecords(1, false);
      for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    }
    EngineSong::TearDown();
  }

  static int64_t Captured() { return gCaptureDevice.capturedFrames.load(std::memory_order_acquire); }
  static void StepTo(int64_t frames) {
    while (Captured() < frames && gEngineError.load() == 0) StepCaptureBlocks(1);
  }
  static AudioRegion* TrackDRegions() {
    SetCurrentTrackIndex(kTrackD);
    const auto* channel = static_cast<const AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
    return static_cast<AudioRegion*>(TbHandleDeref(channel->regions));
  }

  // The first frame in [from, to) where D's capture departs from its file
  // (unsigned bytes around 128, centred at unity, the master halving it),
  // or -1.
  static int64_t FirstWrongFrame(int64_t from, int64_t to) {
    const auto [left, right] = ReferencePanGains(ReferenceMasterScale(kUnityGain, kMasterScale), 64);
    for (int64_t i = from; i < to; ++i) {
      const double d = (int32_t(TrackDSample(i)) - 128) * ReferenceFloatScale(8);
      if (CapturedSample(kTrackD, i, 0) != float(d * left / 32768.0) ||
          CapturedSample(kTrackD, i, 1) != float(d * right / 32768.0)) {
        return i;
      }
    }
    return -1;
  }
};

// A step of some command over every track; what it changes does not
// matter here.
void ClearNothing() { SetCurrentUndoKind(kUndoKindClear); }

TEST_F(EnginePreload, UndoStepTakenWhilePlayingHoldsNoneOfTheRunsBlocks) {
  InstallCapture(256, 32, false);
  PlayFromStart();
  ASSERT_NE(gPlaying, 0);
  StepTo(4000);
  ASSERT_EQ(gEngineError.load(), 0);
  ASSERT_NE(TrackDRegions()[0].flags & kRegionInMemory, 0) << "the slices were not preloaded";
  EXPECT_EQ(FirstWrongFrame(0, Captured()), -1);

  // A step taken while D's slices are held.
  ASSERT_EQ(RunUndoableAllTracks(ClearNothing), noErr);
  StopPlaying();
  ASSERT_EQ(gPlaying, 0);

  // The step undone: D's table is the step's copy.
  SetCurrentTrackIndex(kTrackD);
  const Handle played = gCurrentTrack->audioData;
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  SetCurrentTrackIndex(kTrackD);
  ASSERT_NE(gCurrentTrack->audioData, played);
  const AudioRegion* regions = TrackDRegions();
  for (int32_t i = 0; i < kSlices; ++i) {
    EXPECT_EQ(regions[i].flags & (kRegionInMemory | kRegionOfflineForRun), 0) << "slice " << i;
    EXPECT_EQ(regions[i].memoryBlock, Handle(0)) << "slice " << i;
  }
  SetCurrentTrackIndex(kTrackD);
  EXPECT_EQ(ChannelDataNode(AudioChannelDataOf(gCurrentTrack->audioData)), nullptr)
      << "the copy names the node of the past run";

  // The next run plays every slice from its file, as the first did.
  PlayFromStart();
  ASSERT_NE(gPlaying, 0);
  StepTo(kSlicedFrames + 2048);
  ASSERT_EQ(gEngineError.load(), 0);
  EXPECT_EQ(FirstWrongFrame(0, kSlicedFrames), -1) << "the undone step plays its slices wrong";
  StopPlaying();
}

}  // namespace
