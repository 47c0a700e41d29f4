// A node's stream of regions, half by half: audio, gaps, counted loops and
// the transport loop come out in order and continuous across halves, the
// latency lead-in is silence, a start past the end finishes the node, a
// song of tiny preloaded slices never runs out of requests, a failed read
// is reported once, and a damaged table ends the stream with a status.
// Then the stream's positions, its stop, and the live edit of a playing
// track (with a thread filling halves as the audio thread does).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/graph/automation_playback.h"
#include "audio/graph/block_processing.h"
#include "audio/graph/channel_node.h"
#include "audio/streams/disk_read_request.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_buffers.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/engine_warnings.h"
#include "audio/graph/fader_stage.h"
#include "audio/streams/region_stream.h"
#include "audio/streams/stream_positions.h"
#include "audio/render/track_render.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/region_reading.h"
#include "audiofiles/sample_formats.h"
#include "core/ui_hooks.h"
#include "midi/clock/midi_packet.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_queues.h"
#include "midi/playback/transport.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/device_types.h"
#include "model/loops.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/track_event.h"
#include "model/section_flags.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "tests/support/test_env.h"
#include "tests/audio/audio_track_setup.h"

namespace {

constexpr int32_t kFileFrames = 20000;
constexpr int32_t kBytesPerFrame = 2;  // 16-bit mono
constexpr uint32_t kDataOffset = 64;   // a header before the samples

// Frame k of the file holds k + 1, so no frame of audio reads as silence.
int16_t FileSample(int64_t frame) { return int16_t(frame + 1); }

// One record of a table: `fileFrame` is where its samples start in the file.
struct RegionSpec {
  uint64_t length;
  int64_t fileFrame = 0;
  uint16_t flags = 0;
  int32_t step = 1;
  int32_t loopJump = 0;
  int32_t loopCount = 0;
};

RegionSpec Gap(uint64_t length) { return RegionSpec{length, 0, kRegionGap}; }

class RegionStream : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fills run on the calling thread unless a disk worker runs; one that an
    // engine test of the same process left running is stopped first.
    StopWorkerThread(&gDiskWorker);
    ResetReadRequests();
    TakeEngineError();
    ClearTransportRequestBits(kTransportStop);
    file_ = EnterRawSampleFile(MakeTestFolder("region_stream") + "/samples.raw", kDataOffset, kFileFrames, FileSample);
    ASSERT_NE(file_, kNoNativeFile);
    node_ = std::make_unique<AudioChannelNode>();
  }
  void TearDown() override {
    if (started_) ReleaseStartedNode();
    ReleaseRegionMemory(nullptr, table_);
    if (table_ != 0) TbHandleDispose(table_);
    TbHandleDispose(gAudioFiles);
    gAudioFiles = 0;
    gAudioFileCount = 0;
    NativeFileClose(file_);
    ResetReadRequests();
    TakeEngineError();
    ClearTransportRequestBits(kTransportStop);
  }

  // The table, the last record marked; regions flagged in memory get their
  // samples copied into a memory block as the preload does.
  void MakeTable(const std::vector<RegionSpec>& specs) {
    table_ = TbHandleNewZeroed(int32_t(specs.size()) * kRegionSize);
    auto* regions = static_cast<AudioRegion*>(TbHandleLock(table_));
    for (size_t i = 0; i < specs.size(); ++i) {
      AudioRegion& r = regions[i];
      const RegionSpec& spec = specs[i];
      r.length = spec.length;
      r.channels = 1;
      r.bits = 16;
      r.bytesPerFrame = kBytesPerFrame;
      r.sampleRate = 48000.0f;
      r.byteOffset = uint32_t(kDataOffset + spec.fileFrame * kBytesPerFrame);
      r.byteLength = uint32_t(spec.length * kBytesPerFrame);
      r.flags = spec.flags;
      r.step = spec.step;
      r.loopJump = spec.loopJump;
      r.loopCount = spec.loopCount;
      r.loopCounter = spec.loopCount;  // as the playback copy carries it; the walk keeps its own count
      if (i + 1 == specs.size()) r.flags |= kRegionLast;
      if (spec.flags & kRegionInMemory) {
        r.memoryBlock = TbHandleNew(int32_t(spec.length) * kBytesPerFrame);
        auto* samples = static_cast<int16_t*>(TbHandleLock(r.memoryBlock));
        for (uint64_t k = 0; k < spec.length; ++k) samples[k] = FileSample(spec.fileFrame + int64_t(k));
      }
    }
  }

  void PrepareNode(int32_t halfFrames) {
    ClearChannelNode(node_.get());
    halves_[0].assign(size_t(halfFrames), int16_t(0x5555));
    halves_[1].assign(size_t(halfFrames), int16_t(0x5555));
    node_->streamBuffers[0] = halves_[0].data();
    node_->streamBuffers[1] = halves_[1].data();
    node_->halfFrames = halfFrames;
    node_->halfBytes = halfFrames * kBytesPerFrame;
    node_->conversion.inputFrameSize = kBytesPerFrame;
    node_->framesPerBlock = 256;
    node_->rate = 48000.0;
    node_->regionTable = table_;
  }

  // Seeks to the position and fills halves alternately until the node
  // ends or `halves` were filled; what they held, in order.
  std::vector<int16_t> Play(int64_t position, int32_t halves, int32_t* ended = nullptr) {
    std::vector<int16_t> played;
    node_->halfRegionPosition[1] = position - node_->halfFrames;
    if (SeekRegionStream(node_.get(), table_, position, 0) != 0 && ended != nullptr) *ended = -1;
    for (int32_t n = 0; n < halves; ++n) {
      const int32_t half = n & 1;
      const int32_t result = FetchStreamBlock(node_.get(), half, nullptr, nullptr);
      EXPECT_EQ(ReadRequestsInUse(), 0) << "half " << n;
      if (result != 0) {
        if (ended != nullptr) *ended = n;
        break;
      }
      played.insert(played.end(), halves_[half].begin(), halves_[half].end());
    }
    return played;
  }

  // Sets the node up for a run as the engine start does, on a driver of
  // the rate, sample size and block length, with halves of the playback
  // buffer bytes; the file is 16-bit mono at its own rate.
  OSErr StartNode(float fileRate, float deviceRate, uint8_t deviceBits, int32_t blockFrames, int32_t bufferBytes,
                  bool preload = false, OSType fileCode = kSampleSowt, int16_t fileBits = 16) {
    data_ = AudioChannelData{};
    data_.sampleRate = fileRate;
    data_.format.code = fileCode;
    data_.format.channels = 1;
    data_.format.bits = fileBits;
    data_.regions = table_;
    driver_ = AudioDriverOps{};
    driver_.sampleRate = deviceRate;
    driver_.sampleBits = deviceBits;
    driver_.GetBlockFrames = blockFrames == 256 ? +[] { return 256; } : +[] { return 64; };
    const int32_t latency = node_->latencyReload;
    ClearChannelNode(node_.get());
    node_->channelData = &data_;
    node_->outputIndex = -1;
    node_->latencyReload = latency;
    const PositionRecord start{1, 0, 0.0f};
    const int32_t savedBufferBytes = gPlaybackBufferBytes;
    gPlaybackBufferBytes = bufferBytes;
    const OSErr status = InitNodeStream(&start, node_.get(), &driver_, 0, 1, 1000, preload);
    gPlaybackBufferBytes = savedBufferBytes;
    started_ = true;
    return status;
  }
  void ReleaseStartedNode() {
    FreeNodeStreamBuffers(node_.get());
    for (void*& buffer : node_->outputBuffers) {
      FreeEngineBuffer(buffer);
      buffer = nullptr;
    }
    ReleaseNodeReader(node_.get(), true);
    started_ = false;
  }

  AudioChannelData data_{};
  AudioDriverOps driver_{};
  bool started_ = false;
  NativeFile file_ = kNoNativeFile;
  Handle table_ = 0;
  std::unique_ptr<AudioChannelNode> node_;
  std::vector<int16_t> halves_[2];
};

// The samples a table plays: runs of file frames and of zeros.
struct SampleRun {
  int64_t fileFrame;  // -1: silence
  int64_t frames;
};
std::vector<int16_t> Expected(const std::vector<SampleRun>& runs) {
  std::vector<int16_t> out;
  for (const SampleRun& run : runs) {
    for (int64_t k = 0; k < run.frames; ++k) out.push_back(run.fileFrame < 0 ? 0 : FileSample(run.fileFrame + k));
  }
  return out;
}
std::vector<int16_t> Head(const std::vector<int16_t>& samples, size_t count) {
  return std::vector<int16_t>(samples.begin(), samples.begin() + std::min(count, samples.size()));
}

TEST_F(RegionStream, ShortRegionThenGapGivesItsFramesThenZeros) {
  MakeTable({{100, 300}, Gap(1000)});
  PrepareNode(256);
  const std::vector<int16_t> played = Play(0, 1);
  EXPECT_EQ(played, Expected({{300, 100}, {-1, 156}}));
  EXPECT_EQ(node_->finished.load(), 0);
  EXPECT_EQ(node_->conversion.halfHasData[0], 1);
}

// A counted loop of 3 plays its span (two records here) three times, then
// goes on after it; the halves join without a frame lost or repeated,
// whatever their size, and the transport loop keeps the span repeating.
TEST_F(RegionStream, CountedLoopPlaysItsSpanThreeTimesAcrossHalves) {
  const std::vector<RegionSpec> table = {
      {50, 0}, {30, 1000}, {25, 2000, 0, 1, -1, 3}, {20, 5000}, Gap(64)};
  const std::vector<int16_t> expected = Expected(
      {{0, 50}, {1000, 30}, {2000, 25}, {1000, 30}, {2000, 25}, {1000, 30}, {2000, 25}, {5000, 20}, {-1, 64}});
  for (const int32_t halfFrames : {64, 100, 256, 1024}) {
    SCOPED_TRACE(halfFrames);
    MakeTable(table);
    PrepareNode(halfFrames);
    int32_t ended = -2;
    const std::vector<int16_t> played = Play(0, 64, &ended);
    EXPECT_EQ(Head(played, expected.size()), expected);
    // After the gap the table ends: the rest of the half is zeros and the
    // next half finds nothing.
    for (size_t k = expected.size(); k < played.size(); ++k) ASSERT_EQ(played[k], 0) << k;
    EXPECT_GE(ended, 0);
    EXPECT_EQ(node_->finished.load(), 1);
    TbHandleDispose(table_);
    table_ = 0;
  }

  // A loop of one record, the table's last.
  MakeTable({{50, 0}, {30, 1000, kRegionLoop, 1, 0, 3}});
  PrepareNode(64);
  int32_t ended = -2;
  EXPECT_EQ(Head(Play(0, 8, &ended), 140), Expected({{0, 50}, {1000, 30}, {1000, 30}, {1000, 30}}));
  EXPECT_EQ(ended, 3);
  TbHandleDispose(table_);
  table_ = 0;

  MakeTable(table);
  PrepareNode(100);
  node_->cycleLength = 1 << 20;  // the transport loop is on
  const std::vector<int16_t> played = Play(0, 10);
  std::vector<SampleRun> looping = {{0, 50}};
  for (int32_t pass = 0; pass < 20; ++pass) {
    looping.push_back({1000, 30});
    looping.push_back({2000, 25});
  }
  EXPECT_EQ(played, Head(Expected(looping), played.size()));
}

// The plug-in latency's lead-in: silence before the material, whole halves
// of it included.
TEST_F(RegionStream, LatencyLeadInIsSilenceBeforeTheMaterial) {
  MakeTable({{4000, 0}});
  PrepareNode(256);
  node_->hasRegions = 1;
  node_->leadInBytes = 300 * kBytesPerFrame;
  const std::vector<int16_t> played = Play(0, 3);
  EXPECT_EQ(played, Expected({{-1, 300}, {0, 3 * 256 - 300}}));
  EXPECT_EQ(node_->leadInBytes, 0);
}

// While the transport loops, the stream turns back at the cycle's end in
// the middle of a half: the span repeats with no frame missing or doubled.
TEST_F(RegionStream, TransportCycleRepeatsItsSpanInsideTheHalves) {
  MakeTable({{600, 0}, Gap(100), {4000, 600}});
  PrepareNode(64);
  node_->loopStart = 550;
  node_->cycleLength = 200;  // 50 frames of the first region, the gap, 50 of the last
  const std::vector<int16_t> played = Play(550, 10);
  std::vector<SampleRun> pass = {{550, 50}, {-1, 100}, {600, 50}};
  std::vector<SampleRun> runs;
  for (int32_t p = 0; p < 4; ++p) runs.insert(runs.end(), pass.begin(), pass.end());
  const std::vector<int16_t> expected = Expected(runs);
  ASSERT_EQ(played.size(), 640u);
  for (size_t k = 0; k < played.size(); ++k) ASSERT_EQ(played[k], expected[k]) << "frame " << k;
}

// After a jump the node fades back in from its new place: the next fill
// starts where the node now plays (the place the jump left for it), and
// the fills after it go on from there.
TEST_F(RegionStream, FillAfterAJumpStartsWhereTheNodePlays) {
  MakeTable({{5000, 0}});
  PrepareNode(64);
  Play(0, 2);
  node_->reseekPosition = 3000;
  node_->fadeState = kFadeIn1;
  node_->reseekPending.store(1);
  ASSERT_EQ(FetchStreamBlock(node_.get(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(halves_[0], Expected({{3000, 64}}));
  EXPECT_EQ(node_->halfRegionPosition[0], 3000);
  EXPECT_EQ(node_->fadeState, kFadeIn1) << "the fade-in is the fader stage's to end";
  // The stage faded in (11): the next fill goes on from there, not from the
  // play position again, and ends the fade.
  node_->fadeState = kFadeSteady;
  ASSERT_EQ(FetchStreamBlock(node_.get(), 1, nullptr, nullptr), 0);
  EXPECT_EQ(halves_[1], Expected({{3064, 64}}));
  EXPECT_EQ(node_->halfRegionPosition[1], 3064);
  EXPECT_EQ(node_->fadeState, kFadeNone);

  // Played backwards, the fill after the jump holds the frames below the
  // node's new place, and the next goes on down from there.
  node_->backward = 1;
  node_->reseekPosition = 2000;
  node_->fadeState = kFadeIn1;
  node_->reseekPending.store(1);
  ASSERT_EQ(FetchStreamBlockBackward(node_.get(), 0), 0);
  EXPECT_EQ(halves_[0], Expected({{1936, 64}}));
  EXPECT_EQ(node_->halfRegionPosition[0], 2000);
  node_->fadeState = kFadeNone;
  ASSERT_EQ(FetchStreamBlockBackward(node_.get(), 1), 0);
  EXPECT_EQ(halves_[1], Expected({{1872, 64}}));
  EXPECT_EQ(node_->halfRegionPosition[1], 1936);
}

// A disk worker whose ring is full refuses the posts of a fill, the read's
// or the buffer service's: the node marks its read failed, so the retry
// path asks again instead of playing a half never read or never converted.
std::atomic<bool> gRingHeld{true};
void HeldWorker(WorkerNode* node) {
  while (gRingHeld.load()) std::this_thread::yield();
  WorkerThreadMain(node);
}
OSErr NeverRunService(AudioChannelNode*, int32_t, void*, uint8_t*) { return noErr; }

TEST_F(RegionStream, AFullDiskRingFailsTheFillForARetry) {
  const struct {
    const char* what;
    uint16_t flags;
    bool service;
  } cases[] = {{"a disk read", 0, false}, {"a buffer service after a copy from memory", kRegionInMemory, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gRingHeld.store(true);
    WorkerNode worker;
    ASSERT_EQ(StartWorkerThread(kCoreWorkerRingSize, &worker, HeldWorker, 30), noErr);
    worker.flags.store(kWorkerFullRingNotAnError);
    for (int32_t i = 0; i < kCoreWorkerRingSize - 1; ++i) {
      ASSERT_EQ(PostWorkerCommand(nullptr, kWorkerIdle, &worker), noErr);
    }
    if (table_ != 0) {
      ReleaseRegionMemory(nullptr, table_);
      TbHandleDispose(table_);
    }
    MakeTable({{1000, 0, c.flags}});
    PrepareNode(64);
    if (c.service) node_->bufferService = NeverRunService;
    node_->halfRegionPosition[1] = -64;
    ASSERT_EQ(SeekRegionStream(node_.get(), table_, 0, 0), 0);
    EXPECT_EQ(FetchStreamBlock(node_.get(), 0, &worker, &worker), 0);
    EXPECT_EQ(node_->readFailed.load(), 1);
    EXPECT_EQ(ReadRequestsInUse(), 0);
    EXPECT_EQ(node_->fills.requested[0].load(), node_->fills.completed[0].load()) << "nothing is owed to the half";
    gRingHeld.store(false);
    const WorkerCommandRing* ring = worker.ring.load();
    while (ring->readIndex.load() != ring->writeIndex.load()) std::this_thread::yield();
    StopWorkerThread(&worker);
  }
}

// A run leaves the song's region table as it found it: a region whose file
// is offline plays silence for the run only, and a seek past the end marks
// no record as the last. After the release the flags are those of before.
TEST_F(RegionStream, ARunLeavesTheStoredRegionFlagsAsTheyWere) {
  MakeTable({{300, 0}, {300, 300}});
  auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table_));
  regions[1].fileIndex = 1;  // no such entry: the file is offline
  regions[1].flags &= uint16_t(~kRegionLast);
  const uint16_t before[2] = {regions[0].flags, regions[1].flags};
  ASSERT_EQ(StartNode(48000.0f, 48000.0f, 16, 256, 1024, true), noErr);
  EXPECT_NE(regions[1].flags & kRegionOfflineForRun, 0) << "silent for this run";
  const auto* first = static_cast<const int16_t*>(node_->streamBuffers[0]);
  ASSERT_GT(node_->halfFrames, 300);
  EXPECT_EQ(first[299], FileSample(299));
  EXPECT_EQ(first[300], 0) << "the offline region plays silence";
  EXPECT_EQ(SeekRegionStream(node_.get(), table_, 5000, 0), 1);
  ReleaseStartedNode();
  // The blocks alone go with an edit; the run's end forgets the rest.
  ReleaseRegionMemory(&data_, table_);
  EXPECT_NE(regions[1].flags & kRegionOfflineForRun, 0) << "silent for the rest of the run";
  ReleaseTrackStream(node_.get(), &data_, kStopRelease);
  EXPECT_EQ(regions[0].flags, before[0]);
  EXPECT_EQ(regions[1].flags, before[1]);
}

// Each fill sets the node's relocation window to the material it covers,
// and the engine waiting for nodes to leave their fill range (state 2)
// waits while the node's position lies inside it.
TEST_F(RegionStream, EachFillSetsTheRelocationWindowThatALeavingWaitReads) {
  MakeTable({{5000, 0}});
  PrepareNode(64);
  Play(1000, 2);
  EXPECT_EQ(node_->relocationStart, 1064) << "the second half's material";
  EXPECT_EQ(node_->relocationEnd, 1064 + 64);
  node_->section = 1;
  node_->hasRegions = 1;
  node_->subBlockCountdown = 3;
  node_->subBlocksPerBuffer = 4;
  node_->startPosition = 0;
  const struct {
    int64_t position;
    int32_t after;
  } cases[] = {{1064, kRestartLeavingFill}, {1127, kRestartLeavingFill}, {1128, kRestartNone}, {1063, kRestartNone}};
  for (const auto& c : cases) {
    gPositionOffset64.store(c.position);
    gRestartPending.store(kRestartLeavingFill);
    node_->subBlockCountdown = 3;
    ProcessAudioBlock(node_.get(), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(gRestartPending.load(), c.after) << "position " << c.position;
  }
  gPositionOffset64.store(0);
  gRestartPending.store(kRestartNone);
}

TEST_F(RegionStream, StartPastTheEndPlaysNothingAndFinishes) {
  MakeTable({{100, 0}, {100, 100}});
  PrepareNode(256);
  EXPECT_EQ(SeekRegionStream(node_.get(), table_, 500, 0), 1);
  EXPECT_EQ(FetchStreamBlock(node_.get(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(node_->finished.load(), 1);
  EXPECT_EQ(node_->subBlockCountdown, 0);
  EXPECT_EQ(ReadRequestsInUse(), 0);
}

// The stream and the sample access read a table through the same walk.
// Where the song plays its records in table order they read the same
// samples from any start, silence included: a region whose file was offline
// when the run started is silent for both. They differ where the playing
// order leaves table order alone: the sample access reads a counted loop's
// records once, and reads on past a record marked last.
TEST_F(RegionStream, StreamAndSampleAccessReadTheSameTableAlike) {
  // The samples the sample access reads: `frames` frames of the table's
  // timeline from `start`.
  const auto timeline = [this](int64_t start, int32_t frames) {
    std::vector<int16_t> samples(size_t(frames), int16_t(0x5555));
    EXPECT_EQ(ReadRegionTableRange(reinterpret_cast<uint8_t*>(samples.data()), table_, start, frames,
                                   frames * kBytesPerFrame),
              noErr);
    return samples;
  };
  struct Case {
    std::vector<RegionSpec> table;
    std::vector<SampleRun> played;  // what the song plays from the start
    std::vector<SampleRun> timeline;  // the records in table order
  };
  const RegionSpec offline{70, 2000, kRegionOfflineForRun};
  const RegionSpec silenced{90, 1000, kRegionSilenced};
  const RegionSpec marked{40, 700, kRegionLast};
  const RegionSpec loopEnd{25, 3000, 0, 1, -1, 3};
  const Case cases[] = {
      {{{120, 300}, Gap(40), silenced, offline, {150, 4000}},
       {{300, 120}, {-1, 40 + 90 + 70}, {4000, 150}},
       {{300, 120}, {-1, 40 + 90 + 70}, {4000, 150}}},
      {{{50, 0}, {30, 1000}, loopEnd, {20, 5000}},
       {{0, 50}, {1000, 30}, {3000, 25}, {1000, 30}, {3000, 25}, {1000, 30}, {3000, 25}, {5000, 20}},
       {{0, 50}, {1000, 30}, {3000, 25}, {5000, 20}}},
      {{{60, 100}, marked, {80, 9000}}, {{100, 60}, {700, 40}}, {{100, 60}, {700, 40}, {9000, 80}}},
  };
  constexpr int32_t kHalfFrames = 64;
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(n);
    const Case& c = cases[n];
    MakeTable(c.table);
    const std::vector<int16_t> played = Expected(c.played);
    const std::vector<int16_t> inTableOrder = Expected(c.timeline);
    PrepareNode(kHalfFrames);
    int32_t ended = -2;
    const std::vector<int16_t> stream = Play(0, 64, &ended);
    ASSERT_GE(ended, 0);
    EXPECT_EQ(Head(stream, played.size()), played);
    EXPECT_EQ(timeline(0, int32_t(inTableOrder.size())), inTableOrder);
    // The same table order in both: the same samples from every start.
    if (c.played.size() == c.timeline.size()) {
      for (const int64_t start : {int64_t(1), int64_t(119), int64_t(130), int64_t(250), int64_t(400)}) {
        SCOPED_TRACE(start);
        PrepareNode(kHalfFrames);
        const int32_t frames = int32_t(played.size() - size_t(start));
        EXPECT_EQ(Head(Play(start, 64), size_t(frames)), timeline(start, frames));
      }
    }
    TbHandleDispose(table_);
    table_ = 0;
  }
}

// The node's position counts frames at its own rate, the table at the
// file's: a resampled track that starts late lands on the file's frame.
TEST_F(RegionStream, SeekConvertsTheNodeRateToTheFileRate) {
  MakeTable({{kFileFrames, 0}});
  PrepareNode(256);
  AudioChannelData data{};
  data.sampleRate = 44100.0f;
  node_->channelData = &data;
  node_->rate = 48000.0;
  ASSERT_EQ(SeekRegionStream(node_.get(), table_, 48000 / 4, 0), 0);
  const int64_t fileFrame = 44100 / 4;
  EXPECT_EQ(node_->fillPosition, kDataOffset + fileFrame * kBytesPerFrame);
  EXPECT_EQ(node_->regionBytesLeft, (kFileFrames - fileFrame) * kBytesPerFrame);
}

// Slices held in memory and gaps need no disk read: their requests go back
// to the pool at once, so a song made of thousands of them plays to its
// end without the pool running dry.
TEST_F(RegionStream, ThousandsOfPreloadedSlicesNeverExhaustTheRequests) {
  constexpr int32_t kSlices = 5000;
  std::vector<RegionSpec> table;
  std::vector<SampleRun> runs;
  for (int32_t i = 0; i < kSlices; ++i) {
    table.push_back({3, (i * 3) % 9000, kRegionInMemory});
    table.push_back(Gap(2));
    runs.push_back({(i * 3) % 9000, 3});
    runs.push_back({-1, 2});
  }
  MakeTable(table);
  const std::vector<int16_t> expected = Expected(runs);
  for (int32_t track = 0; track < 8; ++track) {
    PrepareNode(1024);
    int32_t ended = -2;
    const std::vector<int16_t> played = Play(0, 1000, &ended);
    ASSERT_EQ(Head(played, expected.size()), expected) << "track " << track;
    EXPECT_EQ(node_->readFailed.load(), 0);
    EXPECT_EQ(ended, int32_t((expected.size() + 1023) / 1024));
  }
  EXPECT_EQ(TakeEngineError(), noErr);
}

// A region that names a file the table cannot read: the read's status
// becomes the engine error with the stop bit, and a later one does not
// replace it.
TEST_F(RegionStream, FailedReadIsReportedOnce) {
  MakeTable({{1000, 0}});
  PrepareNode(256);
  AudioFileEntryAt(0)->file = kNoNativeFile;
  Play(0, 2);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  const OSErr first = TakeEngineError();
  EXPECT_NE(first, noErr);
  EXPECT_EQ(TakeEngineError(), noErr);
}

// A half its buffer service cannot convert stops playback with the
// service's status, and the half still counts as serviced.
TEST_F(RegionStream, FailedBufferServiceBecomesTheEngineError) {
  MakeTable({{1000, 0}});
  PrepareNode(64);
  node_->bufferService = [](AudioChannelNode*, int32_t, void*, uint8_t*) -> OSErr { return kErrUnimplemented; };
  node_->fills.servicePending[1].store(1);
  EXPECT_EQ(PostStreamCommand(nullptr, node_.get(), kWorkerServiceHalf1), kErrUnimplemented);
  EXPECT_EQ(node_->fills.completed[1].load(), 1);
  EXPECT_EQ(node_->fills.servicePending[1].load(), 0);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  EXPECT_EQ(TakeEngineError(), kErrUnimplemented);
}

// Links of a stored table that lead outside it, or a loop of empty records
// that never yields a frame: the node's stream ends with a status, and
// nothing outside the table is read.
TEST_F(RegionStream, DamagedLinksEndTheStreamWithAStatus) {
  const std::vector<std::vector<RegionSpec>> tables = {
      {{10, 0}, {10, 10, 0, -5}, {10, 20}},        // a step before the first record
      {{10, 0}, {10, 10, 0, 1, -7, 2}, {10, 20}},  // a loop jump before the first record
      {{10, 0}, {0, 0, 0, 0}, {10, 20}},           // an empty record that steps onto itself
  };
  for (size_t t = 0; t < tables.size(); ++t) {
    SCOPED_TRACE(t);
    MakeTable(tables[t]);
    PrepareNode(64);
    int32_t ended = -2;
    Play(0, 4, &ended);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(node_->finished.load(), 1);
    EXPECT_EQ(node_->readerStatus, kErrParam);
    TbHandleDispose(table_);
    table_ = 0;
  }
}

// A node that plays backwards fills each half from its end towards its
// start, region by region towards the first record.
TEST_F(RegionStream, BackwardNodeFillsTowardsTheFirstRecord) {
  MakeTable({{40, 0}, Gap(10), {30, 1000}});
  PrepareNode(64);
  node_->backward = 1;
  ASSERT_EQ(SeekRegionStream(node_.get(), table_, 75, 0), 0);
  // Turned round, the halves play the timeline from frame 74 down to
  // frame 0, then silence.
  std::vector<int16_t> played;
  const auto turnRound = [&](std::vector<int16_t> half) {
    ReverseFrames(half.data(), int32_t(half.size()), 1, 16);
    played.insert(played.end(), half.begin(), half.end());
  };
  ASSERT_EQ(FetchStreamBlockBackward(node_.get(), 0), 0);
  // Frames 11..74 of the timeline: 29 of the first region (11..39), the
  // gap, and frames 0..24 of the last region, in file order.
  EXPECT_EQ(halves_[0], Expected({{11, 29}, {-1, 10}, {1000, 25}}));
  turnRound(halves_[0]);
  ASSERT_EQ(FetchStreamBlockBackward(node_.get(), 1), 0);
  EXPECT_EQ(halves_[1], Expected({{-1, 53}, {0, 11}}));
  turnRound(halves_[1]);
  EXPECT_EQ(FetchStreamBlockBackward(node_.get(), 0), 1);

  const std::vector<int16_t> timeline = Expected({{0, 40}, {-1, 10}, {1000, 25}});
  std::vector<int16_t> wanted(timeline.rbegin(), timeline.rend());
  wanted.resize(played.size(), 0);
  EXPECT_EQ(played, wanted);
}

// Played backwards from past the table's end, the node plays the silence
// up to the end, then the whole last region and the rest towards the start.
TEST_F(RegionStream, BackwardStartPastTheEndPlaysSilenceThenTheMaterial) {
  MakeTable({{40, 0}, Gap(10), {30, 1000}});
  PrepareNode(64);
  node_->backward = 1;
  node_->hasRegions = 1;
  ASSERT_EQ(SeekRegionStream(node_.get(), table_, 100, 0), 0);
  std::vector<int16_t> played;
  for (int32_t half : {0, 1}) {
    ASSERT_EQ(FetchStreamBlockBackward(node_.get(), half), 0);
    std::vector<int16_t> turned = halves_[half];
    ReverseFrames(turned.data(), int32_t(turned.size()), 1, 16);
    played.insert(played.end(), turned.begin(), turned.end());
  }
  EXPECT_EQ(halves_[0], Expected({{36, 4}, {-1, 10}, {1000, 30}, {-1, 20}}));
  const std::vector<int16_t> timeline = Expected({{0, 40}, {-1, 10}, {1000, 30}});
  std::vector<int16_t> wanted(20, 0);
  wanted.insert(wanted.end(), timeline.rbegin(), timeline.rend());
  wanted.resize(played.size(), 0);
  EXPECT_EQ(played, wanted);
  EXPECT_EQ(FetchStreamBlockBackward(node_.get(), 0), 1);
}

// The forward timeline of a table, worked out from the region rules: every
// record's frames in turn, a counted loop's span `loopCount` times in all
// (the jump taken while passes are left), the end at the table's end. Each
// frame keeps its place in the table, so that a place finds its first pass.
struct TimelineFrame {
  int16_t sample;
  int64_t tablePosition;
};
std::vector<TimelineFrame> Timeline(const std::vector<RegionSpec>& specs) {
  std::vector<int64_t> starts;
  int64_t at = 0;
  for (const RegionSpec& spec : specs) {
    starts.push_back(at);
    at += int64_t(spec.length);
  }
  std::vector<TimelineFrame> timeline;
  std::vector<int32_t> passes(specs.size(), 0);
  for (size_t i = 0; i < specs.size();) {
    const RegionSpec& r = specs[i];
    for (int64_t k = 0; k < int64_t(r.length); ++k) {
      timeline.push_back({(r.flags & kRegionGap) != 0 ? int16_t(0) : FileSample(r.fileFrame + k), starts[i] + k});
    }
    if (r.loopCount > 0 && ++passes[i] < r.loopCount) {
      i = size_t(int64_t(i) + r.loopJump);
      continue;
    }
    passes[i] = 0;
    ++i;
  }
  return timeline;
}

// Played backwards from a place in the table, the node plays the timeline
// up to that place's first pass in reverse; from past the table's end, the
// silence up to the end first.
std::vector<int16_t> BackwardFrom(const std::vector<TimelineFrame>& timeline, int64_t tableLength, int64_t position) {
  std::vector<int16_t> out;
  size_t first = timeline.size();
  if (position >= tableLength) {
    out.assign(size_t(position - tableLength), 0);
  } else {
    first = size_t(std::find_if(timeline.begin(), timeline.end(),
                                [&](const TimelineFrame& f) { return f.tablePosition == position; }) -
                   timeline.begin());
  }
  for (size_t k = first; k-- > 0;) out.push_back(timeline[k].sample);
  return out;
}

// A disk worker held at a gate: the reads a fill posts stay taken (with
// their requests) until the test opens it, as behind a slow disk.
std::atomic<bool> gWorkerGateShut{false};
OSErr WaitAtGate(AudioChannelNode*, int32_t, void*, uint8_t*) {
  while (gWorkerGateShut.load()) std::this_thread::yield();
  return noErr;
}

// A half takes a read request for every part it reads, and while the
// worker reads behind the fill the pool (and the node's own request) runs
// out: a short region looped many times, or many short regions, need more
// parts than that. The fill stops where the requests ran out and its retry,
// once the worker gave them back, goes on from there: every repeat plays,
// then what follows the loop, whatever the counts around the pool's size.
TEST_F(RegionStream, ShortRegionsNeedingMoreReadsThanThePoolHoldsPlayWhole) {
  struct Case {
    const char* name;
    std::vector<RegionSpec> table;
    int32_t halfFrames;
    bool beyondPool;  // a half needs more parts than there are requests
  };
  const int32_t pool = kReadRequestCount + 1;  // with the node's own request
  std::vector<RegionSpec> slices;
  for (int32_t i = 0; i < 300; ++i) slices.push_back({50, (i * 37) % 9000});
  const std::vector<RegionSpec> loopOf100 = {{100, 100, kRegionLoop, 1, 0, 400}, {300, 7000}};
  const Case cases[] = {
      {"loop parts one short of the pool", loopOf100, 100 * (pool - 1), false},
      {"loop parts just the pool", loopOf100, 100 * pool, false},
      {"loop parts one past the pool", loopOf100, 100 * (pool + 1), true},
      {"loop of 4800 frames 400 times", {{4800, 100, kRegionLoop, 1, 0, 400}, {300, 7000}}, 262144, true},
      {"loop of 37 frames, parts several pools long", {{37, 100, kRegionLoop, 1, 0, 400}, {300, 7000}}, 8192, true},
      {"loop over two records", {{20, 0}, {30, 1000}, {25, 2000, 0, 1, -1, 300}, {300, 7000}}, 4096, true},
      {"many short regions", slices, 4096, true},
  };
  // The disk worker of a run (a backward fill takes the running one).
  ASSERT_EQ(StartWorkerThread(kDiskWorkerRingSize, &gDiskWorker, DiskWorkerThreadMain, 30), noErr);
  AudioChannelNode gate{};
  gate.bufferService = WaitAtGate;
  // Fills the half as the block processing does while the worker reads
  // behind it: a fill that failed is asked for again once the worker has
  // caught up, while the half has time left, and each try gets further.
  // The fill's result; `retries` counts the tries after the first.
  const auto fillHalf = [&](int32_t half, const std::function<int32_t()>& fetch, int32_t* retries) {
    gWorkerGateShut.store(true);
    EXPECT_EQ(PostWorkerCommand(&gate, kWorkerServiceHalf0, &gDiskWorker), noErr);
    const int32_t result = fetch();
    gWorkerGateShut.store(false);
    const auto arrived = [&] { return node_->fills.completed[half].load() >= node_->fills.requested[half].load(); };
    while (!arrived()) std::this_thread::yield();
    for (int32_t tries = 0; node_->readFailed.load() != 0 && tries < 1000; ++tries) {
      ++*retries;
      node_->readFailed.store(0);
      EXPECT_EQ(fetch(), 0);
      while (!arrived()) std::this_thread::yield();
    }
    EXPECT_EQ(node_->readFailed.load(), 0);
    EXPECT_EQ(ReadRequestsInUse(), 0);
    return result;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TimelineFrame> timeline = Timeline(c.table);
    int64_t tableLength = 0;
    for (const RegionSpec& spec : c.table) tableLength += int64_t(spec.length);
    const int32_t halves = int32_t(timeline.size() / size_t(c.halfFrames)) + 2;
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(backward ? "backwards from the end" : "forwards");
      MakeTable(c.table);
      PrepareNode(c.halfFrames);
      node_->backward = backward ? 1 : 0;
      node_->hasRegions = 1;
      const int64_t position = backward ? tableLength : 0;
      node_->halfRegionPosition[1] = backward ? position + c.halfFrames : position - c.halfFrames;
      SeekRegionStream(node_.get(), table_, position, 0);
      std::vector<int16_t> played;
      int32_t retries = 0;
      for (int32_t n = 0; n < halves; ++n) {
        const int32_t half = n & 1;
        const int32_t result = fillHalf(
            half,
            [&] {
              return backward ? FetchStreamBlockBackward(node_.get(), half)
                              : FetchStreamBlock(node_.get(), half, &gDiskWorker, nullptr);
            },
            &retries);
        if (result != 0) break;
        std::vector<int16_t> filled = halves_[half];
        if (backward) ReverseFrames(filled.data(), c.halfFrames, 1, 16);
        played.insert(played.end(), filled.begin(), filled.end());
      }
      const std::vector<int16_t> wanted = BackwardFrom(timeline, tableLength, position);
      std::vector<int16_t> expected;
      for (const TimelineFrame& f : timeline) expected.push_back(f.sample);
      if (backward) expected = wanted;
      ASSERT_GE(played.size(), expected.size());
      for (size_t k = 0; k < played.size(); ++k) {
        ASSERT_EQ(played[k], k < expected.size() ? expected[k] : int16_t(0)) << "frame " << k << " of " << expected.size();
      }
      EXPECT_EQ(node_->finished.load(), 1);
      // Beyond the pool the fills did run out, and their retries mended them.
      EXPECT_EQ(retries > 0, c.beyondPool);
      EXPECT_EQ(TakeEngineError(), noErr);
      TbHandleDispose(table_);
      table_ = 0;
    }
  }
  StopWorkerThread(&gDiskWorker);
}

// A counted loop played backwards: the walk that comes down into a loop
// from after it plays every pass of its span, turning back at the loop's
// first record to its last while passes are left, exactly the forward
// walk's frames in reverse, from every place and across halves of any size,
// leaving the table's records (their stored loop counters too) as they are.
// A place inside a span is in its first pass, as forwards.
TEST_F(RegionStream, BackwardWalkPlaysCountedLoopsAsTheForwardWalkInReverse) {
  struct Case {
    const char* name;
    std::vector<RegionSpec> table;
  };
  const Case cases[] = {
      {"a loop of two records mid-table", {{50, 0}, {30, 1000}, {25, 2000, 0, 1, -1, 3}, {20, 5000}, Gap(64)}},
      {"a loop of one record ending the table", {{50, 0}, {30, 1000, kRegionLoop, 1, 0, 3}}},
      {"a loop from the first record", {{30, 0}, {20, 700, 0, 1, -1, 2}, {10, 900}}},
      {"two loops in turn", {{10, 0}, {20, 100, 0, 1, 0, 2}, Gap(15), {25, 300}, {5, 400, 0, 1, -1, 3}, {7, 600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TimelineFrame> timeline = Timeline(c.table);
    std::vector<int64_t> positions;
    int64_t tableLength = 0;
    for (const RegionSpec& spec : c.table) {
      positions.push_back(tableLength);
      positions.push_back(tableLength + int64_t(spec.length) / 2);
      tableLength += int64_t(spec.length);
    }
    positions.push_back(tableLength);
    positions.push_back(tableLength + 7);

    // Forwards from the start the walk plays the timeline itself.
    std::vector<int16_t> forward;
    for (const TimelineFrame& f : timeline) forward.push_back(f.sample);
    MakeTable(c.table);
    PrepareNode(64);
    EXPECT_EQ(Head(Play(0, 64), forward.size()), forward);
    TbHandleDispose(table_);
    table_ = 0;

    for (const int32_t halfFrames : {16, 64, 1000}) {
      for (const int64_t position : positions) {
        SCOPED_TRACE(testing::Message() << "half " << halfFrames << ", from " << position);
        MakeTable(c.table);
        const auto* records = static_cast<const uint8_t*>(TbHandleDeref(table_));
        const std::vector<uint8_t> stored(records, records + c.table.size() * kRegionSize);
        PrepareNode(halfFrames);
        node_->backward = 1;
        node_->hasRegions = 1;
        node_->halfRegionPosition[1] = position + halfFrames;
        SeekRegionStream(node_.get(), table_, position, 0);
        std::vector<int16_t> played;
        int32_t result = 0;
        for (int32_t n = 0; n < 200 && result == 0; ++n) {
          result = FetchStreamBlockBackward(node_.get(), n & 1);
          ASSERT_EQ(ReadRequestsInUse(), 0);
          if (result != 0) break;
          std::vector<int16_t> turned = halves_[n & 1];
          ReverseFrames(turned.data(), halfFrames, 1, 16);
          played.insert(played.end(), turned.begin(), turned.end());
        }
        EXPECT_EQ(result, 1) << "the walk reaches the table's start";
        EXPECT_EQ(node_->readerStatus, noErr);
        const std::vector<int16_t> wanted = BackwardFrom(timeline, tableLength, position);
        ASSERT_EQ(Head(played, wanted.size()), wanted);
        for (size_t k = wanted.size(); k < played.size(); ++k) ASSERT_EQ(played[k], 0) << k;
        EXPECT_LT(played.size(), wanted.size() + size_t(halfFrames)) << "no half of silence after the start";
        EXPECT_EQ(std::vector<uint8_t>(records, records + stored.size()), stored) << "the walk counts on its own";
        TbHandleDispose(table_);
        table_ = 0;
      }
    }
  }
}

// A jump lands in the first pass of a loop around its new place, however
// many passes the loop had left where the node came from: forwards the
// loop plays all its passes from there, backwards none but the one.
TEST_F(RegionStream, AJumpStartsEveryCountedLoopAfresh) {
  MakeTable({{50, 0}, {30, 1000}, {25, 2000, 0, 1, -1, 3}, {20, 5000}, Gap(64)});
  PrepareNode(64);
  Play(0, 3);  // into the loop's last pass
  ASSERT_EQ(SeekRegionStream(node_.get(), table_, 60, 0), 0);
  std::vector<int16_t> played;
  for (int32_t n = 0; n < 4; ++n) {
    ASSERT_EQ(FetchStreamBlock(node_.get(), n & 1, nullptr, nullptr), 0);
    played.insert(played.end(), halves_[n & 1].begin(), halves_[n & 1].end());
  }
  const std::vector<int16_t> forward =
      Expected({{1010, 20}, {2000, 25}, {1000, 30}, {2000, 25}, {1000, 30}, {2000, 25}, {5000, 20}, {-1, 64}});
  EXPECT_EQ(Head(played, forward.size()), forward);

  // Backwards: from past the end into the loop's passes, then a jump into
  // the span's first record.
  PrepareNode(64);
  node_->backward = 1;
  node_->hasRegions = 1;
  ASSERT_EQ(SeekRegionStream(node_.get(), table_, 125, 0), 0);
  ASSERT_EQ(FetchStreamBlockBackward(node_.get(), 0), 0);
  ASSERT_EQ(FetchStreamBlockBackward(node_.get(), 1), 0);
  ASSERT_EQ(SeekRegionStream(node_.get(), table_, 60, 0), 0);
  ASSERT_EQ(FetchStreamBlockBackward(node_.get(), 0), 0);
  std::vector<int16_t> turned = halves_[0];
  ReverseFrames(turned.data(), 64, 1, 16);
  const std::vector<int16_t> backward = Expected({{0, 50}, {1000, 10}});
  EXPECT_EQ(Head(turned, 60), std::vector<int16_t>(backward.rbegin(), backward.rend()));
  EXPECT_EQ(std::vector<int16_t>(turned.begin() + 60, turned.end()), std::vector<int16_t>(4, 0));
}

// A node excluded from the transport's cycle plays on through it as if the
// transport did not loop: its stream runs on past the cycle's end, a
// counted loop keeps its count, its material ends where it ends, and its
// automation's position runs on past the cycle's end too.
TEST_F(RegionStream, NodeExcludedFromTheCyclePlaysOnLinearly) {
  MakeTable({{600, 0}, Gap(100), {4000, 600}});
  PrepareNode(64);
  node_->loopStart = 550;
  node_->loopEnd = 750;
  node_->cycleLength = 200;
  node_->cycleExcluded = 1;
  EXPECT_EQ(Play(550, 10), Expected({{550, 50}, {-1, 100}, {600, 490}}));
  EXPECT_EQ(node_->framesPlayed, 0);
  EXPECT_EQ(node_->halfRegionPosition[1], 550 + 9 * 64);
  TbHandleDispose(table_);
  table_ = 0;

  MakeTable({{50, 0}, {30, 1000}, {25, 2000, 0, 1, -1, 3}, {20, 5000}, Gap(64)});
  for (const uint8_t excluded : {0, 1}) {
    PrepareNode(100);
    node_->cycleLength = 1 << 20;
    node_->cycleExcluded = excluded;
    const std::vector<int16_t> played = Play(0, 6);
    const std::vector<int16_t> counted = Expected(
        {{0, 50}, {1000, 30}, {2000, 25}, {1000, 30}, {2000, 25}, {1000, 30}, {2000, 25}, {5000, 20}, {-1, 64}});
    std::vector<SampleRun> looping = {{0, 50}};
    for (int32_t pass = 0; pass < 12; ++pass) {
      looping.push_back({1000, 30});
      looping.push_back({2000, 25});
    }
    EXPECT_EQ(Head(played, counted.size()), Head(excluded ? counted : Expected(looping), counted.size()))
        << "excluded " << int(excluded);
    // Past its material's end the node ends, unless the cycle runs it on.
    EXPECT_EQ(SeekRegionStream(node_.get(), table_, 1000, 0), excluded ? 1 : 0);
  }

  gCycleOn = 1;
  for (const uint8_t excluded : {0, 1}) {
    node_->cycleExcluded = excluded;
    node_->loopStart = 550;
    node_->loopEnd = 750;
    node_->playPosition = 740;
    node_->latencyCountdown = 0;
    node_->automationList = 0;
    node_->framesPerBlock = 64;
    AdvanceAutomationOnly(node_.get());
    EXPECT_EQ(node_->playPosition, excluded ? 740 + 64 : 550 + 54) << "excluded " << int(excluded);
  }
  gCycleOn = 0;
}

// A table's preload is held for the run and used as it stands, not
// repeated, by a start of the table less than 10 minutes after it; a later
// start preloads again. Once the run lets the blocks go, the next run
// preloads afresh however soon it starts: its short regions are never read
// from the disk in tiny pieces.
TEST_F(RegionStream, PreloadIsUsedAgainWhileHeldAndRepeatedForTheNextRun) {
  TimeUseVirtualClock(true);
  MakeTable({{100, 0}, {4000, 100}});  // 200 bytes held in memory, 8000 read from the file
  auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table_));
  regions[0].flags &= uint16_t(~kRegionInMemory);
  const auto start = [&] {
    ASSERT_EQ(StartNode(48000.0f, 48000.0f, 16, 256, 1024, true), noErr);
    const auto* half0 = static_cast<const int16_t*>(node_->streamBuffers[0]);
    EXPECT_EQ(std::vector<int16_t>(half0, half0 + 200), Expected({{0, 200}}));
    ReleaseStartedNode();
  };
  start();
  ASSERT_NE(regions[0].flags & kRegionInMemory, 0);
  const Handle block = regions[0].memoryBlock;
  // The file's link is lost meanwhile: a new preload would silence the
  // long region for the run.
  AudioFileEntryAt(0)->flags |= kEntryLinkMissing;
  TimeAdvanceVirtual(uint64_t(kPreloadReuseTicks - 60) * 1000000 / 60);
  start();
  EXPECT_EQ(regions[0].memoryBlock, block);
  EXPECT_EQ(regions[1].flags & kRegionOfflineForRun, 0) << "the held preload was used as it stands";
  TimeAdvanceVirtual(uint64_t(120) * 1000000 / 60);
  StartNode(48000.0f, 48000.0f, 16, 256, 1024, true);
  ReleaseStartedNode();
  EXPECT_NE(regions[1].flags & kRegionOfflineForRun, 0) << "ten minutes on, the table is preloaded again";
  EXPECT_EQ(regions[0].memoryBlock, block) << "blocks held stay as they are";

  // The run ends: its blocks go, and the next run, a second later,
  // preloads them again.
  ReleaseTrackStream(node_.get(), &data_, kStopRelease);
  EXPECT_EQ(regions[0].flags & kRegionInMemory, 0);
  AudioFileEntryAt(0)->flags &= uint16_t(~kEntryLinkMissing);
  TimeAdvanceVirtual(1000000);
  start();
  EXPECT_NE(regions[0].flags & kRegionInMemory, 0);
  EXPECT_NE(regions[0].memoryBlock, Handle(0));

  // A table whose records hold no preload (its blocks let go some other
  // way) is preloaded again, however fresh its mark.
  TbHandleDispose(regions[0].memoryBlock);
  regions[0].memoryBlock = 0;
  regions[0].flags &= uint16_t(~kRegionInMemory);
  TimeAdvanceVirtual(1000000);
  start();
  EXPECT_NE(regions[0].flags & kRegionInMemory, 0);
  TimeUseVirtualClock(false);
}

// A decoder that is still opening fills the half through the node's
// buffer service alone: no region is walked and no request kept. Once it
// is open the walk reads the half and the service converts it after.
std::vector<int32_t> gServicedHalves;
OSErr RecordService(AudioChannelNode*, int32_t half, void*, uint8_t* hasData) {
  gServicedHalves.push_back(half);
  *hasData = 1;
  return noErr;
}

TEST_F(RegionStream, OpeningDecoderFillsTheHalfThroughItsServiceAlone) {
  MakeTable({{kFileFrames, 0}});
  PrepareNode(64);
  gServicedHalves.clear();
  node_->bufferService = RecordService;
  node_->readerState = kReaderOpening;
  ASSERT_EQ(SeekRegionStream(node_.get(), table_, 100, 0), 0);
  const int64_t fillPosition = node_->fillPosition;
  const int64_t bytesLeft = node_->regionBytesLeft;
  for (int32_t half : {0, 1}) {
    EXPECT_EQ(FetchStreamBlock(node_.get(), half, nullptr, nullptr), 0);
    EXPECT_EQ(FetchStreamBlockBackward(node_.get(), half), 0) << "the backward walk waits for the decoder too";
  }
  EXPECT_EQ(gServicedHalves, (std::vector<int32_t>{0, 0, 1, 1}));
  EXPECT_EQ(node_->fillPosition, fillPosition);
  EXPECT_EQ(node_->regionBytesLeft, bytesLeft);
  EXPECT_EQ(halves_[0], std::vector<int16_t>(64, int16_t(0x5555))) << "the walk wrote into the half";
  EXPECT_EQ(ReadRequestsInUse(), 0);
  EXPECT_EQ(RequestState(&node_->request), noErr);
  EXPECT_EQ(node_->fills.completed[0].load(), node_->fills.requested[0].load());

  // Open: the walk reads the half, then the service runs on it.
  node_->readerState = 0;
  gServicedHalves.clear();
  EXPECT_EQ(FetchStreamBlock(node_.get(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(halves_[0], Expected({{100, 64}}));
  EXPECT_EQ(node_->fillPosition, fillPosition + 64 * kBytesPerFrame);
  EXPECT_EQ(gServicedHalves, std::vector<int32_t>{0});
}

// A node plays its regions unless its chain is an instrument's (no audio
// inputs): an effect chain is fed by them.
TEST_F(RegionStream, RegionsPlayUnlessAnInstrumentChainTakesTheNode) {
  MakeTable({{100, 0}});
  auto* region = static_cast<AudioRegion*>(TbHandleDeref(table_));
  NodeRack rack{};
  PluginInstance* const chain = reinterpret_cast<PluginInstance*>(&rack);  // never entered here
  struct Case {
    bool chained;
    int32_t chainAudioInputs;
    bool withRegion;
    uint8_t hasRegions;
  };
  for (const Case& c : {Case{false, 0, true, 1}, Case{true, 2, true, 1}, Case{true, 0, true, 0},
                        Case{false, 0, false, 0}, Case{true, 2, false, 0}}) {
    PrepareNode(64);
    rack.chainAudioInputs = c.chainAudioInputs;
    node_->rack = c.chained ? &rack : nullptr;
    node_->rackChainHead = c.chained ? chain : nullptr;
    SetNodeRegion(node_.get(), c.withRegion ? region : nullptr);
    EXPECT_EQ(node_->hasRegions, c.hasRegions) << c.chained << " " << c.chainAudioInputs << " " << c.withRegion;
  }
  node_->rack = nullptr;
  node_->rackChainHead = nullptr;
}

// Frame f of the result is frame n - 1 - f of the input, its channels in
// their order, for every whole-byte sample size; a frame too large or a
// size of no whole bytes is left alone.
TEST(ReverseFrames, TurnsWholeFramesRound) {
  struct Case {
    int32_t bits;
    int32_t channels;
    int32_t frames;
  };
  for (const Case& c : {Case{16, 1, 1}, Case{16, 1, 2}, Case{16, 1, 7}, Case{16, 2, 64}, Case{16, 2, 5},
                        Case{32, 1, 6}, Case{32, 1, 9}, Case{32, 2, 1}, Case{32, 2, 33}, Case{24, 2, 8},
                        Case{24, 1, 7}, Case{8, 1, 9}, Case{8, 2, 4}, Case{64, 2, 5}, Case{12, 2, 4},
                        Case{64, 9, 3}}) {
    const int32_t bytes = (c.bits + 7) / 8;
    const int32_t frameBytes = bytes * c.channels;
    std::vector<uint8_t> input(size_t(c.frames * frameBytes));
    for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(i * 7 + 1);
    std::vector<uint8_t> got = input;
    ReverseFrames(got.data(), c.frames, c.channels, c.bits);
    std::vector<uint8_t> want = input;
    if (c.bits % 8 == 0 && frameBytes <= 64) {
      for (int32_t f = 0; f < c.frames; ++f) {
        std::memcpy(&want[size_t(f * frameBytes)], &input[size_t((c.frames - 1 - f) * frameBytes)], size_t(frameBytes));
      }
    }
    EXPECT_EQ(got, want) << c.bits << " bits, " << c.channels << " channels, " << c.frames << " frames";
  }
}

// A node set up for a run as the engine start does it: the rack's latency
// of 300 frames at blocks of 256 keeps a remainder of 212 and puts 300
// frames of silence before the material; both halves are read at once.
TEST_F(RegionStream, StartOfRunLeadsInTheLatencyAndReadsBothHalves) {
  MakeTable({{kFileFrames, 0}});
  node_->latencyReload = 300;
  ASSERT_EQ(StartNode(48000.0f, 48000.0f, 16, 256, 4096), noErr);
  EXPECT_EQ(node_->latencyRemainder, 212);
  EXPECT_EQ(node_->latencyCountdown, 300);
  EXPECT_EQ(node_->halfFrames, 4096 / kBytesPerFrame);
  EXPECT_EQ(node_->bufferService, nullptr);  // native 16-bit into the 16-bit engine
  const auto* half0 = static_cast<const int16_t*>(node_->streamBuffers[0]);
  std::vector<int16_t> head(half0, half0 + 400);
  EXPECT_EQ(head, Expected({{-1, 300}, {0, 100}}));
  const auto* half1 = static_cast<const int16_t*>(node_->streamBuffers[1]);
  EXPECT_EQ(half1[0], FileSample(node_->halfFrames - 300));
  EXPECT_EQ(ReadRequestsInUse(), 0);
}

// A track whose material fits in the first half still plays it: the
// second half finds nothing to read, and the node ends only once the first
// half has played, not before the run begins.
TEST_F(RegionStream, MaterialShorterThanAHalfPlaysBeforeTheNodeEnds) {
  MakeTable({{200, 0}});
  ASSERT_EQ(StartNode(48000.0f, 48000.0f, 16, 256, 4096), noErr);
  EXPECT_EQ(node_->finished.load(), 0);
  EXPECT_EQ(node_->skipThisBlock, 0);
  EXPECT_GT(node_->subBlockCountdown, 0);
  const auto* half0 = static_cast<const int16_t*>(node_->streamBuffers[0]);
  std::vector<int16_t> head(half0, half0 + 256);
  EXPECT_EQ(head, Expected({{0, 200}, {-1, 56}}));
}

// A half's read position moves within the node's loop, unless it already
// lies beyond it; the saved copy follows while it lies within.
TEST(StreamPositions, ReadPositionWrapsIntoTheLoop) {
  struct Case {
    int64_t position;
    int64_t offset;
    int64_t expected;
  };
  const Case cases[] = {
      {100, 950, 50},                            // past the loop's end: wrapped
      {100, 300, 400},                           // inside
      {600, 10, 600},                            // at least two halves in: left alone
      {(int64_t(1) << 32) + 5, 10, (int64_t(1) << 32) + 5},  // high word set: left alone
      {0, -100, 900},                            // a negative offset wraps from the start
  };
  auto node = std::make_unique<AudioChannelNode>();
  node->halfFrames = 256;
  node->loopLength = 1000;
  for (const Case& c : cases) {
    node->halfRegionPosition[1] = c.position;
    node->halfRegionPositionCopy[1] = c.position;
    const int64_t got = WrapReadPosition(node.get(), 1, uint32_t(uint64_t(c.offset)), int32_t(c.offset >> 32));
    EXPECT_EQ(got, c.expected) << c.position;
    EXPECT_EQ(node->halfRegionPosition[1], c.expected);
    EXPECT_EQ(node->halfRegionPositionCopy[1], c.position < 512 ? c.expected : c.position);
  }
}

// The stop waits for reads still on their way into a node's halves, but
// not for ever: a stream that never reports idle is given up after 40
// platform ticks.
TEST_F(RegionStream, StopGivesUpOnAStreamThatNeverGoesIdle) {
  MakeTable({{1000, 0}});
  PrepareNode(64);
  AudioChannelNode* const saved = gTrackNodes[0];
  const int32_t savedCount = gTrackNodeCount;
  gTrackNodes[0] = node_.get();
  gTrackNodeCount = 1;
  node_->fills.requested[0].store(1);  // a read that never completes
  const uint32_t before = TbTicks();
  StopAllStreams();
  const uint32_t waited = TbTicks() - before;
  gTrackNodes[0] = saved;
  gTrackNodeCount = savedCount;
  EXPECT_GE(waited, 40u);
  EXPECT_LT(waited, 40u + 60u);
  EXPECT_EQ(node_->streamState.load(), kStreamStopped);
  // A stopped stream's fills play silence and read nothing.
  EXPECT_EQ(FetchStreamBlock(node_.get(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(halves_[0], std::vector<int16_t>(64, 0));
}

// What a stopped player sends: (port, status, controller, value).
struct SentMessage {
  uint8_t port;
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  bool operator==(const SentMessage& o) const {
    return port == o.port && status == o.status && data1 == o.data1 && data2 == o.data2;
  }
};
std::vector<SentMessage> gPlayerSent;
void RecordPlayerSend(const MidiPacket* packet, uint8_t port) {
  gPlayerSent.push_back({port, packet->data[0], packet->data[1], packet->data[2]});
}
int32_t gServiceCalls = 0;
OSErr CountingService(AudioChannelNode*, int32_t, void*, uint8_t*) {
  ++gServiceCalls;
  return noErr;
}

// An offline render's fill reads and converts on the thread that asks,
// though a disk worker runs and a mixing core names itself for the
// service: the half is whole when the fill returns, while the worker is
// held at a gate and could have done none of it. Forwards and backwards.
TEST_F(RegionStream, AnOfflineFillIsWholeOnReturnWhileTheDiskWorkerWaits) {
  constexpr int32_t kHalfFrames = 64;
  constexpr int64_t kStart = 10;
  ASSERT_EQ(StartWorkerThread(kDiskWorkerRingSize, &gDiskWorker, DiskWorkerThreadMain, 30), noErr);
  AudioChannelNode gate{};
  gate.bufferService = WaitAtGate;
  gOfflineRenderActive.store(1);
  for (const bool backward : {false, true}) {
    SCOPED_TRACE(backward ? "backwards" : "forwards");
    MakeTable({{1000, 0}});
    PrepareNode(kHalfFrames);
    node_->bufferService = CountingService;
    node_->backward = backward ? 1 : 0;
    const int64_t position = backward ? kStart + kHalfFrames : kStart;
    node_->halfRegionPosition[1] = backward ? position + kHalfFrames : position - kHalfFrames;
    ASSERT_EQ(SeekRegionStream(node_.get(), table_, position, 0), 0);
    gServiceCalls = 0;
    gWorkerGateShut.store(true);
    ASSERT_EQ(PostWorkerCommand(&gate, kWorkerServiceHalf0, &gDiskWorker), noErr);
    EXPECT_EQ(FetchStream(node_.get(), 0, &gDiskWorker), 0);
    EXPECT_GE(node_->fills.completed[0].load(), node_->fills.requested[0].load()) << "every read has landed";
    EXPECT_EQ(node_->fills.servicePending[0].load(), 0);
    EXPECT_EQ(gServiceCalls, 1) << "the half was converted";
    // Frames kStart to kStart + kHalfFrames of the file, in file order
    // either way (a backward node turns its halves round as it plays them).
    EXPECT_EQ(halves_[0], Expected({{kStart, kHalfFrames}}));
    gWorkerGateShut.store(false);
    while (!WorkerRingEmpty(&gDiskWorker)) std::this_thread::yield();
    TbHandleDispose(table_);
    table_ = 0;
  }
  gOfflineRenderActive.store(0);
  StopWorkerThread(&gDiskWorker);
  EXPECT_EQ(TakeEngineError(), noErr);
}

// A node fed by a player stops with silent halves, no conversion or swap
// left to run on them, and (when asked, for a node that is not held) the
// sustain pedal let up on all 16 channels through the player's route.
TEST_F(RegionStream, StoppedPlayerLeavesSilenceAndLetsTheSustainUp) {
  struct Case {
    int32_t entries;
    uint8_t recordReset;
    bool askReset;
    uint8_t hold;
    bool silenced;
    bool sustainOff;
  };
  const Case cases[] = {
      {1, 1, true, 0, true, true},
      {1, 1, false, 0, true, false},   // the caller does not ask for it
      {1, 0, true, 0, true, false},    // the player does not reset controllers
      {1, 1, true, 1, true, false},    // a held node
      {0, 1, true, 0, false, true},    // no entry prepared: the halves stay
  };
  MakeTable({{1000, 0}});
  for (const Case& c : cases) {
    PrepareNode(64);
    NodePlayState player{};
    player.entryCount = c.entries;
    player.send = RecordPlayerSend;
    player.port = 7;
    player.resetControllers = c.recordReset;
    node_->playState = &player;
    node_->regionTable = table_;
    node_->hold = c.hold;
    node_->swapSwitch = 1;
    node_->bufferService = CountingService;
    node_->pendingServices.store(3);
    node_->streamState.store(kStreamStopped);
    gPlayerSent.clear();
    gServiceCalls = 0;

    StopNodeStream(node_.get(), c.askReset);

    EXPECT_EQ(node_->pendingServices.load(), 0);
    EXPECT_EQ(node_->streamState.load(), kStreamEditApplied);
    const std::vector<int16_t> untouched(64, int16_t(0x5555));
    for (int32_t half = 0; half < 2; ++half) {
      EXPECT_EQ(halves_[half], c.silenced ? std::vector<int16_t>(64, 0) : untouched) << c.entries;
    }
    EXPECT_EQ(node_->swapSwitch, c.silenced ? 0 : 1);
    uint8_t hasData = 1;
    ASSERT_NE(node_->bufferService, nullptr);
    EXPECT_EQ(node_->bufferService(node_.get(), 0, halves_[0].data(), &hasData), noErr);
    EXPECT_EQ(gServiceCalls, c.silenced ? 0 : 1);
    std::vector<SentMessage> expected;
    if (c.sustainOff) {
      for (uint8_t channel = 0; channel < 16; ++channel) expected.push_back({7, uint8_t(0xB0 + channel), 64, 0});
    }
    EXPECT_EQ(gPlayerSent, expected) << "entries " << c.entries << " hold " << int(c.hold);
    node_->playState = nullptr;
  }
}

// At the stop, notes passed thru into a soft synth or a ReWire device are
// released (they would hang once the engine no longer renders them);
// notes passed thru to a MIDI port are not the engine's to release.
TEST_F(RegionStream, StopReleasesThruNotesSoundingInSoftSynths) {
  ASSERT_EQ(InitTimedEvents(), noErr);
  OutputChannel outputs[3] = {};
  const uint8_t types[3] = {kDeviceTypeSoftSynth, kDeviceTypeRewire, 0};
  for (int32_t i = 0; i < 3; ++i) {
    outputs[i].slotMask = 1;
    outputs[i].slotType[0] = types[i];
  }
  OutputChannel* const savedOutputs = gOutputs;
  const int32_t savedOutputCount = gMainOutputCount;
  MidiInputQueue* const savedInputs = gMidiInputList;
  const int32_t savedNodeCount = gTrackNodeCount;
  gOutputs = outputs;
  gMainOutputCount = 3;
  gTrackNodeCount = 0;
  InputRingSlot slots[3][16] = {};
  MidiInputQueue inputs[4] = {};
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_EQ(InputRingInit(&inputs[i].ring, slots[std::min(i, 2)], 16), noErr);
    inputs[i].inputFlags.store(kInputThruOn);
    inputs[i].thru.throughOutput = true;
    inputs[i].thru.outputIndex = std::min(i, 2);
    inputs[i].next = i < 3 ? &inputs[i + 1] : nullptr;
  }
  inputs[3].inputFlags.store(0);  // thru to the soft synth, but switched off
  inputs[3].thru.outputIndex = 0;
  gMidiInputList = &inputs[0];
  for (int32_t i = 0; i < 4; ++i) {
    NoteEvent note{};
    note.status = 0x90;
    note.pitch = uint8_t(60 + i);
    note.velocity = 100;
    note.duration = 5000;
    QueueTimedEvent(&inputs[i], &note, RecordPlayerSend, 1, NoteOwner(0x0300 + i), true);
  }
  gPlayerSent.clear();

  StopAllStreams();

  std::vector<uint8_t> released;
  for (const SentMessage& m : gPlayerSent) released.push_back(m.data1);
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, (std::vector<uint8_t>{60, 61}));
  EXPECT_EQ(PendingTimedEventCount(), 2);
  FlushTimedEventsLocked();
  gMidiInputList = savedInputs;
  gOutputs = savedOutputs;
  gMainOutputCount = savedOutputCount;
  gTrackNodeCount = savedNodeCount;
}

// The stop tells a player-fed node's player that no more data comes and
// waits while the player works on the halves: at most 40 platform ticks
// for a player that never finishes, no wait for a node that is done.
TEST_F(RegionStream, StopWaitsForABusyPlayerWithinItsBound) {
  MakeTable({{1000, 0}});
  AudioChannelNode* const saved = gTrackNodes[0];
  const int32_t savedCount = gTrackNodeCount;
  for (const bool done : {false, true}) {
    PrepareNode(64);
    NodePlayState player{};
    player.entryCount = 1;
    player.busy.store(1);
    node_->playState = &player;
    node_->regionTable = table_;
    node_->finished.store(done ? 1 : 0);
    gTrackNodes[0] = node_.get();
    gTrackNodeCount = 1;
    const uint32_t before = TbTicks();
    StopAllStreams();
    const uint32_t waited = TbTicks() - before;
    EXPECT_EQ(player.endOfStream.load(), done ? 0 : 1);
    if (done) {
      EXPECT_LT(waited, 40u);
    } else {
      EXPECT_GE(waited, 40u);
      EXPECT_LT(waited, 40u + 60u);
    }
    node_->playState = nullptr;
  }
  gTrackNodes[0] = saved;
  gTrackNodeCount = savedCount;
}

// The current track plays through the node; its audio data names it.
class LiveEdit : public RegionStream {
 protected:
  void SetUp() override {
    RegionStream::SetUp();
    data_ = TbHandleNewZeroed(kAudioDataSize);
    track_ = gDummyTrack;
    track_.kind = kTrackKindAudio;
    track_.audioFlags = 0;
    track_.audioData = data_;
    savedTrack_ = gCurrentTrack;
    gCurrentTrack = &track_;
  }
  void TearDown() override {
    gCurrentTrack = savedTrack_;
    TbHandleDispose(data_);
    RegionStream::TearDown();
  }
  AudioChannelData* Data() { return static_cast<AudioChannelData*>(TbHandleDeref(data_)); }

  Handle data_ = 0;
  Track track_{};
  Track* savedTrack_ = nullptr;
};

// While a thread keeps filling the node's halves (as the audio thread
// does), the track's only region is silenced through the edit bracket: the
// halves carry audio before, and silence from the second fill after the
// edit on. Runs under ThreadSanitizer too.
TEST_F(LiveEdit, FillsFollowAnEditWithinTwoHalves) {
  MakeTable({{kFileFrames, 0, 0, 0}});  // a record that steps onto itself: the song repeats
  PrepareNode(64);
  Data()->regions = table_;
  SetChannelDataNode(Data(), node_.get());
  node_->halfRegionPosition[1] = -64;
  ASSERT_EQ(SeekRegionStream(node_.get(), table_, 0, 0), 0);

  std::atomic<bool> stop{false};
  std::atomic<int32_t> fills{0};
  std::vector<bool> heard;  // per fill: did the half hold audio (the thread's alone until joined)
  std::thread audio([&] {
    for (int32_t n = 0; !stop.load(); ++n) {
      FetchStreamBlock(node_.get(), n & 1, nullptr, nullptr);
      const std::vector<int16_t>& half = halves_[n & 1];
      heard.push_back(std::any_of(half.begin(), half.end(), [](int16_t s) { return s != 0; }));
      fills.fetch_add(1);
      std::this_thread::yield();
    }
  });
  auto waitFills = [&](int32_t count) {
    while (fills.load() < count) std::this_thread::yield();
  };
  waitFills(4);
  ASSERT_EQ(LiveTrackEdit(kStreamEditing, 1), noErr);
  auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table_));
  regions[0].flags |= kRegionSilenced;
  // Counted once the edit is in: the fills that ran while it waited for
  // the spin flag must not stand for the ones that follow it.
  ASSERT_EQ(LiveTrackEdit(kStreamEditApplied, 2), noErr);
  const int32_t applied = fills.load();
  waitFills(applied + 8);
  stop.store(true);
  audio.join();

  EXPECT_TRUE(heard[0] && heard[1] && heard[2]);
  for (size_t n = size_t(applied) + 2; n < heard.size(); ++n) EXPECT_FALSE(heard[n]) << "fill " << n;
  EXPECT_EQ(node_->streamState.load(), kStreamPlaying);
  EXPECT_EQ(node_->editNesting, 0);
  Data()->regions = 0;
}

// On the disk worker the walk waits for an edit of its track being made,
// where the audio thread could not: applied while it waits (or before it
// began), the half comes whole from the edited table, never as silence.
// An edit that holds the walk past one short try makes it give way (the
// worker posts it again, behind the walks of the other nodes), the half
// and the reader left alone, for as long as the half is not nearly due;
// then, or where it may not be posted again, the half plays silence.
TEST_F(LiveEdit, DiskWorkerWalkWaitsForTheEditBeingMade) {
  MakeTable({{5000, 0}});
  PrepareNode(64);
  Data()->regions = table_;
  SetChannelDataNode(Data(), node_.get());
  node_->halfRegionPosition[1] = -64;
  ASSERT_EQ(SeekRegionStream(node_.get(), table_, 0, 0), 0);
  node_->rate = 64.0 / 4.0;  // a half of 4 seconds: due 4 seconds after the walk was posted

  ASSERT_EQ(LiveTrackEdit(kStreamEditing, 1), noErr);
  node_->fills.walkPostedAt[0].store(TimeRealMicroseconds());
  std::atomic<int32_t> ended{-1};
  std::atomic<int32_t> gaveWay{0};
  std::thread worker([&] {
    // As the disk worker runs it: a walk that gave way is walked again.
    int32_t result = kHalfWalkHeld;
    while ((result = WalkHalfOnDiskWorker(node_.get(), 0, true)) == kHalfWalkHeld) gaveWay.fetch_add(1);
    ended.store(result);
  });
  while (gaveWay.load() == 0) std::this_thread::yield();
  EXPECT_EQ(halves_[0], std::vector<int16_t>(64, 0x5555)) << "a walk that gives way leaves its half alone";
  // The edit moves the region's start 100 frames into its file.
  static_cast<AudioRegion*>(TbHandleDeref(table_))->byteOffset += 100 * kBytesPerFrame;
  ASSERT_EQ(LiveTrackEdit(kStreamEditApplied, 2), noErr);
  worker.join();
  EXPECT_EQ(ended.load(), 0);
  EXPECT_EQ(halves_[0], Expected({{100, 64}}));
  EXPECT_EQ(node_->streamState.load(), kStreamPlaying);

  ASSERT_EQ(LiveTrackEdit(kStreamEditing, 1), noErr);
  const AudioRegion* place = node_->currentRegion;
  const uint64_t halfMicroseconds = 4000000;
  // Posted so long ago that the half is nearly due, and a walk that may
  // not be posted again: both play silence after one short try.
  for (const bool nearlyDue : {true, false}) {
    node_->fills.walkPostedAt[1].store(nearlyDue ? TimeRealMicroseconds() - halfMicroseconds * 7 / 8
                                                 : TimeRealMicroseconds());
    halves_[1].assign(64, int16_t(0x5555));
    const uint32_t before = TbTicks();
    EXPECT_EQ(WalkHalfOnDiskWorker(node_.get(), 1, nearlyDue), 0);
    EXPECT_LT(TbTicks() - before, 60u);
    EXPECT_EQ(halves_[1], std::vector<int16_t>(64, 0));
    EXPECT_EQ(node_->currentRegion, place) << "the reader stays where it was";
  }
  ASSERT_EQ(LiveTrackEdit(kStreamEditApplied, 2), noErr);
  Data()->regions = 0;
}

// A fill that never ends (its thread stopped in the middle) cannot hold
// the user interface: the edit ends within its bound with a status.
TEST_F(LiveEdit, EditEndsWithinItsBoundWhenTheAudioThreadStops) {
  MakeTable({{1000, 0}});
  PrepareNode(64);
  Data()->regions = table_;
  SetChannelDataNode(Data(), node_.get());
  node_->streamSpin.store(1);
  const uint32_t before = TbTicks();
  EXPECT_EQ(LiveTrackEdit(kStreamEditing, 1), kMsgAudioHardwareMissing);
  EXPECT_EQ(LiveTrackEdit(kStreamEditApplied, 2), kMsgAudioHardwareMissing);
  EXPECT_LT(TbTicks() - before, 2u * 30u + 60u);
  node_->streamSpin.store(0);
  Data()->regions = 0;
}

// An edit of a track with no playing node: an audio track stops the song
// rather than play stale audio, unless a frozen soft synth plays it, its
// audio data is routed like audio, the engine renders (mode 1) or nothing
// plays; a routed track never stops it.
TEST_F(LiveEdit, EditWithoutAPlayingNodeStopsOnlyAPlainAudioTrack) {
  struct Case {
    uint8_t kind;
    uint8_t audioFlags;
    uint8_t deviceType;
    uint8_t dataFlags;
    int32_t mode;
    uint8_t running;
    bool stops;
  };
  const Case cases[] = {
      {kTrackKindAudio, 0, 0, 0, 0, 1, true},
      {kTrackKindAudio, kTrackAudioSecondSlot, kDeviceTypeSoftSynth, 0, 0, 1, false},  // frozen synth
      {kTrackKindAudio, kTrackAudioSecondSlot, 0, 0, 0, 1, true},  // second slot, not a synth
      {kTrackKindAudio, 0, kDeviceTypeSoftSynth, 0, 0, 1, true},   // a synth output, not frozen
      {kTrackKindAudio, 0, 0, kAudioDataAudioCapable, 0, 1, false},
      {kTrackKindAudio, 0, 0, 0, 1, 1, false},  // rendering
      {kTrackKindAudio, 0, 0, 0, 0, 0, false},  // nothing plays
      {kTrackKindRoutedAudio, 0, 0, 0, 0, 1, false},
  };
  const uint8_t savedRunning = gEngineRunning.load();
  const int32_t savedMode = gEngineMode.load();
  for (const Case& c : cases) {
    track_.kind = c.kind;
    track_.audioFlags = c.audioFlags;
    track_.deviceType = c.deviceType;
    Data()->flags = c.dataFlags;
    gEngineMode.store(c.mode);
    gEngineRunning.store(c.running);
    gTransportRequest.fetch_and(~kTransportStop);
    EXPECT_EQ(LiveTrackEdit(kStreamEditing, 1), noErr);
    EXPECT_EQ((gTransportRequest.load() & kTransportStop) != 0, c.stops)
        << int(c.kind) << " " << int(c.audioFlags) << " " << int(c.deviceType) << " " << int(c.dataFlags) << " "
        << c.mode << " " << int(c.running);
  }
  gTransportRequest.fetch_and(~kTransportStop);
  gEngineRunning.store(savedRunning);
  gEngineMode.store(savedMode);
}

// An edit that moves the track's end moves the playing node's end with it
// (a restart of the node plays up to it); while the song plays a looping
// track, the end is the one its loop record gives.
TEST_F(LiveEdit, EditCarriesTheTracksEndToItsNode) {
  MakeTable({{1000, 0}});
  PrepareNode(64);
  Data()->regions = table_;
  SetChannelDataNode(Data(), node_.get());
  Handle loops = TbHandleNewZeroed(kNewLoopRecordSize);
  static_cast<LoopRecordHeader*>(TbHandleDeref(loops))->trackEnd = 3000;
  track_.loopRecord = loops;
  const uint8_t savedPlaying = gPlaying;
  struct Case {
    uint8_t playing;
    uint8_t playFlags;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 0, 5000},
      {1, 0, 5000},
      {0, kTrackLoops, 5000},  // looping, but the song is not playing
      {1, kTrackLoops, 3000},
  };
  for (const Case& c : cases) {
    track_.endTick = 5000;
    track_.playFlags = c.playFlags;
    gPlaying = c.playing;
    node_->endTick = 1;
    ASSERT_EQ(LiveTrackEdit(kStreamEditing, 1), noErr);
    EXPECT_EQ(node_->endTick, c.expected) << int(c.playing) << " " << int(c.playFlags);
    track_.endTick = 7000;  // the edit lengthens the track
    ASSERT_EQ(LiveTrackEdit(kStreamEditApplied, 2), noErr);
    EXPECT_EQ(node_->endTick, c.playFlags != 0 && c.playing != 0 ? 3000 : 7000);
    EXPECT_EQ(node_->editNesting, 0);
  }
  gPlaying = savedPlaying;
  track_.loopRecord = 0;
  TbHandleDispose(loops);
  Data()->regions = 0;
}

// A short region preloaded before the edit holds the samples from before
// it: once the edit is applied its memory is gone and the region is read
// from its file again.
TEST_F(LiveEdit, AppliedEditDropsPreloadedSamples) {
  MakeTable({{1000, 0}});
  PrepareNode(64);
  Data()->regions = table_;
  SetChannelDataNode(Data(), node_.get());
  auto* region = static_cast<AudioRegion*>(TbHandleDeref(table_));
  const int32_t blockBytes = int32_t(region->length) * kBytesPerFrame;
  region->memoryBlock = TbHandleNew(blockBytes);
  std::memset(TbHandleDeref(region->memoryBlock), 0x11, size_t(blockBytes));
  region->flags |= kRegionInMemory;
  ASSERT_EQ(SeekRegionStream(node_.get(), table_, 0, 0), 0);
  ASSERT_EQ(FetchStreamBlock(node_.get(), 0, nullptr, nullptr), 0);
  ASSERT_EQ(halves_[0], std::vector<int16_t>(64, int16_t(0x1111)));  // the preloaded samples play

  ASSERT_EQ(LiveTrackEdit(kStreamEditing, 1), noErr);
  ASSERT_EQ(LiveTrackEdit(kStreamEditApplied, 2), noErr);
  region = static_cast<AudioRegion*>(TbHandleDeref(table_));
  EXPECT_EQ(region->flags & kRegionInMemory, 0);
  EXPECT_EQ(region->memoryBlock, Handle(0));
  ASSERT_EQ(FetchStreamBlock(node_.get(), 1, nullptr, nullptr), 0);
  EXPECT_EQ(std::count(halves_[1].begin(), halves_[1].end(), int16_t(0x1111)), 0);
  EXPECT_NE(halves_[1], std::vector<int16_t>(64, 0));  // the file's samples
  Data()->regions = 0;
}

// A region whose file was offline when the run started plays silence. An
// edit while the song plays releases the table's preloaded blocks; the
// offline region stays silent after it, never read from a file that is
// not open, until the run ends.
TEST_F(LiveEdit, OfflineRegionStaysSilentAfterAnEdit) {
  MakeTable({{500, 0}, {3000, 500}});
  auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table_));
  regions[1].fileIndex = 1;  // no such entry: the file is offline
  Data()->regions = table_;
  Data()->sampleRate = 48000.0f;
  Data()->format.code = kSampleSowt;
  Data()->format.channels = 1;
  Data()->format.bits = 16;
  ClearChannelNode(node_.get());
  node_->channelData = Data();
  node_->outputIndex = -1;
  driver_ = AudioDriverOps{};
  driver_.sampleRate = 48000.0f;
  driver_.sampleBits = 16;
  driver_.GetBlockFrames = +[] { return 256; };
  const PositionRecord start{1, 0, 0.0f};
  const int32_t savedBufferBytes = gPlaybackBufferBytes;
  gPlaybackBufferBytes = 1024;
  ASSERT_EQ(InitNodeStream(&start, node_.get(), &driver_, 0, 1, 1000, true), noErr);
  gPlaybackBufferBytes = savedBufferBytes;
  started_ = true;
  SetChannelDataNode(Data(), node_.get());
  const int32_t halfFrames = node_->halfFrames;
  ASSERT_EQ(halfFrames, 512);
  regions = static_cast<AudioRegion*>(TbHandleDeref(table_));
  ASSERT_NE(regions[1].flags & kRegionOfflineForRun, 0);

  ASSERT_EQ(LiveTrackEdit(kStreamEditing, 1), noErr);
  ASSERT_EQ(LiveTrackEdit(kStreamEditApplied, 2), noErr);
  // The node's place is in the offline region (frames 1024 on): the next
  // fills come from it.
  for (int32_t n = 0; n < 4; ++n) {
    const int32_t half = n & 1;
    ASSERT_EQ(FetchStream(node_.get(), half, nullptr), 0) << "fill " << n;
    const auto* samples = static_cast<const int16_t*>(node_->streamBuffers[half]);
    EXPECT_EQ(std::count(samples, samples + halfFrames, int16_t(0)), halfFrames) << "fill " << n;
  }
  EXPECT_EQ(node_->readFailed.load(), 0);
  EXPECT_EQ(TakeEngineError(), noErr) << "a read of a file that is not open";
  ReleaseTrackStream(node_.get(), Data(), kStopRelease);
  EXPECT_EQ(static_cast<AudioRegion*>(TbHandleDeref(table_))[1].flags & kRegionOfflineForRun, 0);
  Data()->regions = 0;
}

// A 44.1 kHz file on a 48 kHz float engine: every half comes out as the
// linear interpolation of the file's frames at steps of 44100 / 48000,
// with no frame lost or repeated where the halves meet. The float engine
// keeps the file's integer scale here; the gain factor brings it to +-1.
TEST_F(RegionStream, ResampledHalvesFollowTheInterpolationAcrossHalves) {
  // (table, the source stream it lays out)
  const std::vector<std::pair<std::vector<RegionSpec>, std::vector<SampleRun>>> cases = {
      {{{kFileFrames, 0}}, {{0, kFileFrames}}},
      // a region, a gap, and a counted loop of 3 on the last region
      {{{700, 0}, Gap(300), {250, 5000, kRegionLoop, 1, 0, 3}},
       {{0, 700}, {-1, 300}, {5000, 250}, {5000, 250}, {5000, 250}, {-1, 2000}}},
  };
  const double step = 44100.0 / 48000.0;
  for (const auto& [table, runs] : cases) {
    MakeTable(table);
    ASSERT_EQ(StartNode(44100.0f, 48000.0f, 32, 64, 512), noErr);  // halves of 256 frames
    ASSERT_EQ(node_->halfFrames, 256);
    EXPECT_FLOAT_EQ(node_->gainFactor, 1.0f / 32768.0f);
    std::vector<float> played;
    for (int32_t n = 0; n < 12; ++n) {
      const int32_t half = n & 1;
      if (n >= 2 && FetchStreamBlock(node_.get(), half, nullptr, nullptr) != 0) break;  // the table ended
      const auto* samples = static_cast<const float*>(node_->streamBuffers[half]);
      played.insert(played.end(), samples, samples + 256);
    }
    const std::vector<int16_t> source = Expected(runs);
    // Every half up to the one that holds the table's last frame.
    const double material = table.size() == 1 ? double(kFileFrames) : 1750.0;
    ASSERT_GE(double(played.size()), std::min(12.0 * 256, material / step));
    for (size_t j = 0; j < played.size() && double(j) * step + 1 < double(source.size()); ++j) {
      const double x = double(j) * step;
      const size_t i = size_t(x);
      const double reference = source[i] + (source[i + 1] - source[i]) * (x - double(i));
      // The converter keeps its position within a frame in single precision.
      const double tolerance = 1e-2 + 5e-5 * std::fabs(double(source[i + 1]) - double(source[i]));
      ASSERT_NEAR(played[j], reference, tolerance) << "frame " << j;
    }
    ReleaseStartedNode();
    TbHandleDispose(table_);
    table_ = 0;
  }
}

// Resampled and played backwards, the halves follow the interpolation of
// the source read towards its start, with no frame lost or repeated where
// one half gives way to the next.
TEST_F(RegionStream, ResampledBackwardHalvesFollowTheReversedInterpolation) {
  MakeTable({{kFileFrames, 0}});
  ASSERT_EQ(StartNode(44100.0f, 48000.0f, 32, 64, 512), noErr);  // halves of 256 frames
  node_->backward = 1;
  ASSERT_EQ(SetupNodeReader(node_.get(), 256, 48000.0, 32, 0, 0, false), noErr);
  ASSERT_EQ(node_->halfFrames, 256);
  EXPECT_FALSE(TurnsFilledHalves(node_.get()));
  const int64_t position = 9600;  // file frame 8820
  const int64_t fileStart = 8820;
  node_->halfRegionPosition[1] = position + node_->halfFrames;
  ASSERT_EQ(SeekRegionStream(node_.get(), table_, position, 0), 0);
  std::vector<float> played;
  for (int32_t n = 0; n < 12; ++n) {
    ASSERT_EQ(FetchStreamBlockBackward(node_.get(), n & 1), 0);
    const auto* samples = static_cast<const float*>(node_->streamBuffers[n & 1]);
    played.insert(played.end(), samples, samples + 256);
  }
  const double step = 44100.0 / 48000.0;
  const auto source = [&](size_t k) { return double(FileSample(fileStart - 1 - int64_t(k))); };
  for (size_t j = 0; j < played.size(); ++j) {
    const double x = double(j) * step;
    const size_t i = size_t(x);
    const double reference = source(i) + (source(i + 1) - source(i)) * (x - double(i));
    ASSERT_NEAR(played[j], reference, 1e-2 + 5e-5 * 1.0) << "frame " << j;
  }
}

// A float file played by a 16-bit engine at another rate, on devices of the
// high rates too (whose rate in 16.16 once overflowed): every output is the
// linear interpolation of the file's samples on the 16-bit scale (x 32768),
// truncated towards zero, to the last bit. At 96 kHz a 48 kHz file steps by
// exactly half a frame, so the model is exact; at 88.2 kHz the converter's
// single-precision position may put a value across a step, by one at most.
TEST_F(RegionStream, FloatFileIntoSixteenBitsAtAnotherRateIsTheTruncatedInterpolation) {
  constexpr int32_t kFloatFrames = 6000;
  // Whole steps of the 16-bit scale, odd and even, both signs: halves of
  // sums fall between two steps as often as not.
  const auto step16 = [](int64_t k) { return double((k * 37) % 2001 - 1000); };
  std::string bytes(kDataOffset, '\0');
  for (int64_t k = 0; k < kFloatFrames; ++k) {
    const float value = float(step16(k) / 32768.0);
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  const std::string path = MakeTestFolder("region_stream_float") + "/floats.raw";
  WriteFileBytes(path, bytes);
  NativeFile floats = kNoNativeFile;
  ASSERT_EQ(NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, &floats),
            noErr);
  AudioFileEntryAt(0)->file = floats;
  struct Case {
    float deviceRate;
    double tolerance;  // in steps of 16 bits
  };
  for (const Case& c : {Case{96000.0f, 0.0}, Case{88200.0f, 1.0}}) {
    SCOPED_TRACE(c.deviceRate);
    table_ = TbHandleNewZeroed(kRegionSize);
    auto* region = static_cast<AudioRegion*>(TbHandleDeref(table_));
    region->length = kFloatFrames;
    region->channels = 1;
    region->bits = 32;
    region->bytesPerFrame = 4;
    region->sampleRate = 48000.0f;
    region->byteOffset = kDataOffset;
    region->byteLength = kFloatFrames * 4;
    region->flags = kRegionLast;
    ASSERT_EQ(StartNode(48000.0f, c.deviceRate, 16, 64, 512, false, kSample23lf, 32), noErr);
    EXPECT_EQ(node_->conversion.destination.sampleRate, 0xFFFFFFFFu) << "16.16 keeps its largest value";
    std::vector<int16_t> played;
    for (int32_t n = 0; n < 16; ++n) {
      const int32_t half = n & 1;
      if (n >= 2 && FetchStreamBlock(node_.get(), half, nullptr, nullptr) != 0) break;
      const auto* samples = static_cast<const int16_t*>(node_->streamBuffers[half]);
      played.insert(played.end(), samples, samples + node_->halfFrames);
    }
    ASSERT_GE(played.size(), 2000u);
    const double step = 48000.0 / double(c.deviceRate);
    int64_t sounding = 0;
    for (size_t j = 0; j < played.size() && double(j) * step + 1 < kFloatFrames; ++j) {
      const double x = double(j) * step;
      const auto i = int64_t(x);
      const double model = std::trunc(step16(i) + (step16(i + 1) - step16(i)) * (x - double(i)));
      ASSERT_NEAR(played[j], model, c.tolerance) << "frame " << j;
      sounding += played[j] != 0;
    }
    EXPECT_GT(sounding, int64_t(played.size()) / 2) << "the float file sounds in 16 bits";
    ReleaseStartedNode();
    TbHandleDispose(table_);
    table_ = 0;
  }
  AudioFileEntryAt(0)->file = file_;
  NativeFileClose(floats);
}

// The reader of a source: an 8-bit source or one at another rate than the
// device raises its warning, and the graphic editor that lists them is
// redrawn once, when the warning is new; the halves hold whole device
// blocks, and a FLAC source's at least kFlacHalfFrames frames.
TEST_F(RegionStream, ReaderRaisesItsWarningsAndSizesItsHalves) {
  struct Case {
    OSType code;
    int16_t bits;
    int16_t channels;
    float fileRate;
    uint16_t blockFrames;
    int32_t bufferBytes;
    uint32_t warnings;
    int32_t halfFrames;
  };
  const Case cases[] = {
      {kSampleSowt, 16, 1, 48000.0f, 64, 1024, 0, 512},
      {kSampleRaw, 8, 1, 48000.0f, 64, 1024, kWarningEightBitAudio, 1024},
      {kSampleSowt, 16, 1, 44100.0f, 64, 1024, kWarningRateConverting, 512},
      {kSampleTwos, 16, 2, 48000.0f, 100, 4000, 0, 2000},  // a stereo source's half is doubled
      {kSampleFlac, 16, 2, 48000.0f, 64, 1024, 0, kFlacHalfFrames},
      {kSampleFlac, 16, 2, 48000.0f, 100, 1024, 0, 8200},
      {kSampleFlac, 16, 2, 48000.0f, 64, 65536, 0, 32768},
  };
  const int32_t savedBufferBytes = gPlaybackBufferBytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << std::hex << c.code << std::dec << ", " << c.bits << " bits");
    AudioChannelData data{};
    data.sampleRate = c.fileRate;
    data.format.code = c.code;
    data.format.bits = c.bits;
    data.format.channels = c.channels;
    ClearChannelNode(node_.get());
    node_->channelData = &data;
    node_->framesPerBlock = c.blockFrames;
    gPlaybackBufferBytes = c.bufferBytes;
    for (int32_t call = 0; call < 2; ++call) {
      gEngineWarnings.store(call == 0 ? 0 : c.warnings);
      TakePendingWindowUpdates();
      ASSERT_EQ(SetupNodeReader(node_.get(), 0, 48000.0, 16, 0, 0, false), noErr);
      EXPECT_EQ(gEngineWarnings.load(), c.warnings);
      const bool redrawn = (TakePendingWindowUpdates() & (1u << kKindGraphicEditor)) != 0;
      EXPECT_EQ(redrawn, call == 0 && c.warnings != 0) << "call " << call;
      EXPECT_EQ(node_->halfFrames, c.halfFrames);
      EXPECT_EQ(node_->subBlocksPerBuffer, c.halfFrames / c.blockFrames);
      ReleaseNodeReader(node_.get(), true);
    }
  }
  gPlaybackBufferBytes = savedBufferBytes;
  gEngineWarnings.store(0);
}

}  // namespace
