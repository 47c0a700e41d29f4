// A song of 64 tracks plays while the user drags the start of a region of
// one of them back and forth, each step an edit of the track as the undo
// layer brackets it: at a drag's pace (an edit every 4 blocks of 256
// frames, about 47 a second of the song) and back to back, faster than any
// drag. The device's thread renders the blocks (waiting a device period's
// worth for the disk worker before each one, as a device gives it), the
// test's own thread is the user interface. Every block of every track
// falls within its material, so every one of them must sound: a half that
// an edit silenced shows as a half's worth of blocks without signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/devices/latency_preroll.h"
#include "audio/graph/block_processing.h"
#include "audio/graph/worker_threads.h"
#include "audio/engine_start.h"
#include "audio/streams/disk_streaming.h"
#include "bench/engine_song_nodes.h"
#include "platform/time.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/edit_while_playing.h"
#include "model/current_state.h"
#include "model/section_flags.h"

namespace {

constexpr int32_t kTracks = 64;
constexpr int32_t kBlockFrames = 256;
constexpr double kRate = 48000.0;
// Small halves (of 224 ms), so that every track turns many of them within
// the song; the walk waits up to half of one for an edit being made, which
// a loaded machine may hold the user interface's thread off for that long
// with much smaller ones.
constexpr int32_t kHalfBytes = 32768;
constexpr double kSongSeconds = 6.0;
constexpr double kPlayedSeconds = 4.0;
// The first blocks hand out what the pre-roll left: no signal yet.
constexpr int64_t kSettleBlocks = 4;
constexpr int32_t kDraggedTrack = 17;

// Per track: blocks without signal.
struct SilenceCounts {
  std::vector<int64_t> blocks = std::vector<int64_t>(kTracks, 0);
  bool counting = false;
};

// The device's sink: a track node's finished block either carries signal
// or it played silence.
void CountSilence(AudioChannelNode* node, int32_t half, void* data) {
  auto* counts = static_cast<SilenceCounts*>(data);
  if (half < 0 || half > 1) return;
  const bool signal = node->halfHasSignal[half] != 0;
  node->halfHasSignal[half] = 0;
  const int32_t track = node->trackIndex;
  if (counts->counting && !signal && !IsBusOrOutputNode(node) && track >= 0 && track < kTracks)
    ++counts->blocks[size_t(track)];
}

// One step of the drag: the region's start moves one frame into its file
// and back, its end staying where it is.
void DragRegionStart(int32_t track, bool inwards) {
  SetCurrentTrackIndex(track);
  BeginTrackEdit();
  auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
  auto* region = static_cast<AudioRegion*>(TbHandleDeref(channel->regions));
  const int32_t step = inwards ? 1 : -1;
  region->byteOffset = uint32_t(int64_t(region->byteOffset) + step * region->bytesPerFrame);
  region->byteLength = uint32_t(int64_t(region->byteLength) - step * region->bytesPerFrame);
  region->length = uint64_t(int64_t(region->length) - step);
  uint8_t phase = 2;
  EndTrackEditWithAudio(&phase);
}

TEST(EditWhileStreaming, DraggingARegionOfAPlayingSongSilencesNoHalf) {
  // Blocks of the song between two edits; 0: back to back.
  for (const int64_t editEvery : {int64_t(4), int64_t(0)}) {
    const int32_t savedHalfBytes = gPlaybackBufferBytes;
    gPlaybackBufferBytes = kHalfBytes;
    {
      StreamingSong song("kestel-edit-streaming", kTracks, kRate, kSongSeconds);
      ASSERT_TRUE(song.Ready());
      ASSERT_EQ(song.Start(kBlockFrames, 32), noErr);
      ASSERT_EQ(gTrackNodeCount, kTracks);
      AudioChannelNode* const first = gCaptureDevice.ops.nodeList;
      ASSERT_NE(first, nullptr);

      SilenceCounts counts;
      const int64_t playedBlocks = int64_t(kPlayedSeconds * kRate) / kBlockFrames;
      std::atomic<int64_t> rendered{0};
      std::atomic<bool> played{false};
      std::thread device([&] {
        while (PrerollAudioNodes(first, kBlockFrames) == 0) {
        }
        for (int64_t block = 0; block < playedBlocks && gEngineError.load() == 0; ++block) {
          // A device period: the disk worker has the time it needs.
          while (!DiskWorkerCaughtUp()) std::this_thread::yield();
          counts.counting = block >= kSettleBlocks;
          if (first == gClockNode) AdvancePositionOffset(first, kBlockFrames);
          ProcessAudioBlock(first, CountSilence, &counts, nullptr, 0);
          rendered.store(block + 1);
        }
        played.store(true);
      });
      int64_t edits = 0;
      for (bool inwards = true; !played.load(); inwards = !inwards, ++edits) {
        DragRegionStart(kDraggedTrack, inwards);
        const int64_t next = rendered.load() + editEvery;
        while (editEvery > 0 && rendered.load() < next && !played.load()) std::this_thread::yield();
      }
      device.join();
      if (edits % 2 != 0) DragRegionStart(kDraggedTrack, false);

      const int32_t halfBlocks = gTrackNodes[0]->subBlocksPerBuffer;
      int64_t silentBlocks = 0;
      for (int32_t t = 0; t < kTracks; ++t) silentBlocks += counts.blocks[size_t(t)];
      std::printf("edit every %lld blocks: %lld edits over %lld blocks, %lld halves of %d blocks a track; "
                  "%lld blocks silent, %lld of the dragged track's\n",
                  (long long)editEvery, (long long)edits, (long long)playedBlocks, (long long)(playedBlocks / halfBlocks),
                  halfBlocks, (long long)silentBlocks, (long long)counts.blocks[kDraggedTrack]);
      EXPECT_EQ(gEngineError.load(), 0);
      if (editEvery == 0) EXPECT_GT(edits, playedBlocks / halfBlocks) << "more edits than halves turned";
      EXPECT_EQ(silentBlocks, 0) << "halves silenced: about " << silentBlocks / halfBlocks;
      for (int32_t i = 0; i < gTrackNodeCount; ++i) EXPECT_EQ(gTrackNodes[i]->finished.load(), 0) << "track " << i;
      WaitForDiskWorker();
    }
    TakeEngineError();
    gPlaybackBufferBytes = savedHalfBytes;
  }
}

AudioChannelNode* TrackNode(int32_t track) {
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    if (gTrackNodes[i]->trackIndex == track) return gTrackNodes[i];
  }
  return nullptr;
}

// The song started on the stepped device and pre-rolled: its first node,
// or null when it could not start.
AudioChannelNode* StartPrerolled(StreamingSong& song) {
  if (!song.Ready() || song.Start(kBlockFrames, 32) != noErr) return nullptr;
  AudioChannelNode* const first = gCaptureDevice.ops.nodeList;
  if (first == nullptr) return nullptr;
  while (PrerollAudioNodes(first, kBlockFrames) == 0) {
  }
  return first;
}

// An edit of a playing track that lasts longer than the walk of its next
// half waits at a time: the walk goes behind the walks posted after it
// (the other tracks' halves arrive meanwhile) and fills its half with the
// track's material once the edit is applied, instead of silencing it.
TEST(EditWhileStreaming, AWalkThatAnEditHoldsGivesWayAndFillsItsHalfAfterTheEdit) {
  StreamingSong song("kestel-edit-held-walk", 2, kRate, kSongSeconds);
  AudioChannelNode* const first = StartPrerolled(song);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(WaitForDiskWorker());
  ASSERT_TRUE(WalksOnDiskWorker());
  AudioChannelNode* const edited = TrackNode(0);
  AudioChannelNode* const other = TrackNode(1);
  ASSERT_NE(edited, nullptr);
  ASSERT_NE(other, nullptr);
  // The halves the nodes do not read now; nothing writes them until the
  // walks are posted.
  const int32_t editedHalf = 1 - edited->streamHalf;
  const int32_t otherHalf = 1 - other->streamHalf;
  const size_t halfBytes = size_t(edited->halfBytes);
  auto* const filled = static_cast<uint8_t*>(edited->streamBuffers[editedHalf]);
  std::memset(filled, 0, halfBytes);
  const uint64_t halfMicroseconds = uint64_t(double(edited->halfFrames) / edited->rate * 1e6);

  SetCurrentTrackIndex(0);
  BeginTrackEdit();
  const uint64_t posted = TimeRealMicroseconds();
  PostHalfWalk(edited, editedHalf);
  PostHalfWalk(other, otherHalf);
  while (other->fills.walkPending[otherHalf].load() != 0) std::this_thread::yield();
  const uint8_t stillPending = edited->fills.walkPending[editedHalf].load();
  // A machine that held this thread off for most of the half lets the
  // walk's bound pass: the half plays silence then, as it must.
  const uint64_t bound = halfMicroseconds * 3 / 4;  // the share of a half an edit may hold its walk
  const auto boundPassed = [&] { return TimeRealMicroseconds() - posted > bound; };
  uint8_t phase = 2;
  if (stillPending == 0 && boundPassed()) {
    EndTrackEditWithAudio(&phase);
    WaitForDiskWorker();
    GTEST_SKIP() << "the machine held the test off longer than the walk may wait";
  }
  EXPECT_EQ(stillPending, 1) << "the held walk waits behind the other track's";
  EndTrackEditWithAudio(&phase);
  while (edited->fills.walkPending[editedHalf].load() != 0 && TimeRealMicroseconds() - posted < 4 * halfMicroseconds)
    std::this_thread::yield();
  ASSERT_EQ(edited->fills.walkPending[editedHalf].load(), 0);
  ASSERT_TRUE(WaitForDiskWorker());
  const bool material = std::any_of(filled, filled + halfBytes, [](uint8_t b) { return b != 0; });
  if (!material && boundPassed()) GTEST_SKIP() << "the walk's bound passed before the edit ended";
  EXPECT_TRUE(material) << "the half holds the track's material";
  EXPECT_EQ(gEngineError.load(), 0);
  TakeEngineError();
}

// A block the device is rendering, held inside the engine until the test
// lets it end.
struct HeldBlock {
  std::atomic<bool> inside{false};
  std::atomic<bool> released{false};
};

void HoldTheBlock(AudioChannelNode*, int32_t, void* data) {
  auto* held = static_cast<HeldBlock*>(data);
  held->inside.store(true);
  while (!held->released.load()) std::this_thread::yield();
}

// An edit of a playing track that the engine renders (a soft synth's) does
// not return while the engine is inside a block: the block could read the
// track the edit changes.
TEST(EditWhileStreaming, AnEditOfARenderedTrackWaitsForTheBlockInFlight) {
  StreamingSong song("kestel-edit-block-in-flight", 2, kRate, kSongSeconds);
  AudioChannelNode* const first = StartPrerolled(song);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(gMixCoreCount, 0) << "one worker renders each block";
  SetCurrentTrackIndex(1);
  const uint8_t savedKind = gCurrentTrack->kind;
  gCurrentTrack->kind = kTrackKindRoutedAudio;
  const uint8_t savedPlaying = gPlaying;
  gPlaying = 1;

  HeldBlock held;
  std::thread device([&] { ProcessAudioBlock(first, HoldTheBlock, &held, nullptr, 0); });
  while (!held.inside.load()) std::this_thread::yield();
  std::atomic<bool> returned{false};
  std::atomic<bool> returnedAfterRelease{false};
  std::thread editor([&] {
    LockCurrentTrackForEdit();
    returnedAfterRelease.store(held.released.load());
    returned.store(true);
  });
  // Long enough for an edit that does not wait to come back.
  constexpr uint64_t kEditGraceMicroseconds = 200000;
  const uint64_t began = TimeRealMicroseconds();
  while (!returned.load() && TimeRealMicroseconds() - began < kEditGraceMicroseconds) std::this_thread::yield();
  held.released.store(true);
  device.join();
  editor.join();
  EXPECT_TRUE(returnedAfterRelease.load()) << "the edit came back while the block was being rendered";

  EndTrackEdit();
  gPlaying = savedPlaying;
  gCurrentTrack->kind = savedKind;
  WaitForDiskWorker();
  TakeEngineError();
}

}  // namespace
