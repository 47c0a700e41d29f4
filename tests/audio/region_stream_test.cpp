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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/block_processing.h"
#include "audio/channel_node.h"
#include "audio/disk_read_request.h"
#include "audio/driver_record.h"
#include "audio/engine_buffers.h"
#include "audio/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/fader_stage.h"
#include "audio/region_stream.h"
#include "audio/stream_positions.h"
#include "audio/worker_threads.h"
#include "audiofiles/sample_formats.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/section_flags.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "tests/support/test_env.h"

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
    ResetReadRequests();
    TakeEngineError();
    ClearTransportRequestBits(kTransportStop);
    const std::string path = MakeTestFolder("region_stream") + "/samples.raw";
    std::string bytes(kDataOffset, '\xEE');
    for (int32_t k = 0; k < kFileFrames; ++k) {
      const int16_t sample = FileSample(k);
      bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
    }
    WriteFileBytes(path, bytes);
    ASSERT_EQ(NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, &file_),
              noErr);
    gAudioFiles = TbHandleNewZeroed(kAudioFileEntrySize);
    gAudioFileCount = 1;
    AudioFileEntryAt(0)->file = file_;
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
                  bool preload = false) {
    data_ = AudioChannelData{};
    data_.sampleRate = fileRate;
    data_.format.code = kSampleSowt;
    data_.format.channels = 1;
    data_.format.bits = 16;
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
    for (void** buffers : {node_->streamBuffers, node_->renderBuffers, node_->outputBuffers}) {
      for (int32_t half = 0; half < 2; ++half) {
        FreeEngineBuffer(buffers[half]);
        buffers[half] = nullptr;
      }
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
// starts where the node now plays, and the fills after it go on from there.
TEST_F(RegionStream, FillAfterAJumpStartsWhereTheNodePlays) {
  MakeTable({{5000, 0}});
  PrepareNode(64);
  Play(0, 2);
  node_->playPosition = 3000;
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
  ReleaseRegionMemory(&data_, table_);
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
  ASSERT_EQ(FetchStreamBlockBackward(node_.get(), 0), 0);
  // Frames 11..74 of the timeline: 29 of the first region (11..39), the
  // gap, and frames 0..24 of the last region, in file order.
  EXPECT_EQ(halves_[0], Expected({{11, 29}, {-1, 10}, {1000, 25}}));
  ASSERT_EQ(FetchStreamBlockBackward(node_.get(), 1), 0);
  EXPECT_EQ(halves_[1], Expected({{-1, 53}, {0, 11}}));
  EXPECT_EQ(FetchStreamBlockBackward(node_.get(), 0), 1);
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
  const int32_t applied = fills.load();
  ASSERT_EQ(LiveTrackEdit(kStreamEditApplied, 2), noErr);
  waitFills(applied + 8);
  stop.store(true);
  audio.join();

  EXPECT_TRUE(heard[0] && heard[1] && heard[2]);
  for (size_t n = size_t(applied) + 2; n < heard.size(); ++n) EXPECT_FALSE(heard[n]) << "fill " << n;
  EXPECT_EQ(node_->streamState.load(), kStreamPlaying);
  EXPECT_EQ(node_->editNesting, 0);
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

}  // namespace
