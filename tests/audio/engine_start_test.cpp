// A run's life on a test driver: the start builds and prepares the graph,
// a pause keeps the engine running with its scratch buffers, a full stop
// stops the device before it releases every node, and the run's error is
// shown once. The start runs the disk worker, hence a threaded test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio/streams/disk_read_request.h"
#include "audio/graph/engine_buffers.h"
#include "audio/graph/engine_graph.h"
#include "audio/devices/latency_preroll.h"
#include "audio/streams/region_stream.h"
#include "audiofiles/record_files.h"
#include "audiofiles/sample_formats.h"
#include "core/message_journal.h"
#include "docs/document_save_state.h"
#include "docs/automation_list.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/transport.h"
#include "model/audio_hooks.h"
#include "model/audio_records.h"
#include "model/fader_law.h"
#include "model/section_flags.h"
#include "model/track_outputs.h"
#include "platform/files.h"
#include "tests/support/test_env.h"
#include "tests/audio/audio_track_setup.h"
#include "tests/audio/capture_driver.h"
#include "tests/audio/engine_graph_fixture.h"

namespace {

class EngineStart : public EngineGraph {
 protected:
  void SetUp() override {
    EngineGraph::SetUp();
    // The messages come from the program's own resources.
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&gResources, "engine_start_resources"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&gResources); }
  static inline int16_t gResources = -1;

  void TearDown() override {
    if (gEngineRunning.load() != 0) StopAudioEngine(kStopRelease, true);
    gTransportRequest.store(0);
    EngineGraph::TearDown();
  }

  OSErr Start() {
    const PositionRecord start{1, 0, 0.0f}, end{3841, 0, 0.0f};
    return StartAudioEngine(&start, &end, 0, nullptr, kEngineModePlay);
  }

  static int32_t JournalCount(const std::string& start) {
    int32_t n = 0;
    for (const JournalEntry& e : MessageJournalEntries()) n += e.text.rfind(start, 0) == 0 ? 1 : 0;
    return n;
  }
};

TEST_F(EngineStart, StartPauseAndStop) {
  MakeDriverOutputs(2, 1);
  GiveTracksRegions(2);
  ASSERT_EQ(Start(), noErr);
  EXPECT_EQ(gEngineRunning.load(), 1);
  EXPECT_EQ(gEngineMode.load(), 2);
  EXPECT_EQ(gTrackNodeCount, kTracks);
  ASSERT_NE(driver_.nodeList, nullptr);
  EXPECT_EQ(gClockNode.load(), driver_.nodeList) << "the first node of the first driver moves the engine position";
  EXPECT_DOUBLE_EQ(gMsPerFrame, 1000.0 / 48000.0);
  EXPECT_EQ(gGraphDriverCalls.prepared, 1);
  EXPECT_EQ(gGraphDriverCalls.preparedHead, driver_.nodeList);
  EXPECT_EQ(gPrerollCount.load(), 2);
  EXPECT_EQ(gPositionOffset64.load(), 0);
  EXPECT_NE(gScratchRows, nullptr);
  ASSERT_NE(gChannelNodes[0], nullptr);

  // A pause stops the device and keeps the engine running with its scratch
  // buffers and busses.
  StopAudioEngine(kStopPause, false);
  EXPECT_EQ(gGraphDriverCalls.stopModes, std::vector<int32_t>{kStopPause});
  EXPECT_EQ(gEngineRunning.load(), 1);
  EXPECT_EQ(gEngineMode.load(), kStopPause);
  ASSERT_NE(gScratchRows, nullptr);
  EXPECT_NE(gScratchRows->Rows()[0], nullptr);
  EXPECT_NE(gChannelNodes[0], nullptr);

  StopAudioEngine(kStopRelease, false);
  EXPECT_EQ(gGraphDriverCalls.stopModes, (std::vector<int32_t>{kStopPause, kStopRelease}));
  EXPECT_EQ(gEngineRunning.load(), 0);
  EXPECT_EQ(driver_.nodeList, nullptr);
  EXPECT_EQ(gClockNode.load(), nullptr);
  ASSERT_NE(gScratchRows, nullptr);
  EXPECT_EQ(gScratchRows->Rows()[0], nullptr) << "the scratch rows are freed";
  for (AudioChannelNode* bus : gChannelNodes) EXPECT_EQ(bus, nullptr);
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    EXPECT_EQ(gTrackNodes[i]->finished.load(), 1);
    EXPECT_EQ(gTrackNodes[i]->section, 0u);
    EXPECT_EQ(gTrackNodes[i]->outputBuffers[0], nullptr);
  }
}

// A run marks the playing section as playing audio in its play flags, whose
// bit 0 is also the stored "conductor repeats" choice: the stop gives the
// section its bytes back, whatever the choice was, and a pause keeps them.
TEST_F(EngineStart, TheStopGivesThePlayingSectionItsFlagsBack) {
  MakeDriverOutputs(2, 1);
  GiveTracksRegions(2);
  const Handle savedPlaySection = gPlaySectionHandle;
  gPlaySectionHandle = gCurrentSectionHandle;
  auto* section = static_cast<Section*>(TbHandleDeref(gCurrentSectionHandle));
  for (const uint8_t before : {uint8_t(0), uint8_t(kSectionConductorRepeats | kSectionLocatorMode)}) {
    section->playFlags = before;
    section->audioEngineByte = 0;
    ASSERT_EQ(Start(), noErr);
    EXPECT_EQ(section->playFlags & kSectionConductorRepeats, kSectionConductorRepeats);
    EXPECT_EQ(section->audioEngineByte, 1);
    StopAudioEngine(kStopPause, false);
    EXPECT_EQ(section->audioEngineByte, 1) << "a pause keeps the run";
    StopAudioEngine(kStopRelease, false);
    EXPECT_EQ(section->playFlags, before);
    EXPECT_EQ(section->audioEngineByte, 0);
  }
  gPlaySectionHandle = savedPlaySection;
}

// What the MIDI side asks of the engine about the device and the run: the
// type and rate of the driver the settings chose, whether a driver of the
// run will clock the start, and the run's rate (none while stopped).
TEST_F(EngineStart, TheMidiSideSeesTheDriverAndTheRun) {
  const int32_t savedType = gAudioDeviceType;
  constexpr int32_t kUnservedType = 99;  // no driver record serves it
  struct Case {
    int32_t deviceType;
    uint8_t inUse;
    float rate;
  };
  for (const Case& c : {Case{kDeviceTypeWinAudio, kDeviceTypeWinAudio, 48000.0f}, Case{kUnservedType, 0, kDefaultDeviceSampleRate}}) {
    SCOPED_TRACE(c.deviceType);
    gAudioDeviceType = c.deviceType;
    EXPECT_EQ(gAudioEngine.AudioDriverTypeInUse(), c.inUse);
    EXPECT_EQ(gAudioEngine.AudioDeviceSampleRate(), c.rate);
  }
  gAudioDeviceType = savedType;

  MakeDriverOutputs(2, 0);
  EXPECT_FALSE(gAudioEngine.ActiveDriverHasClock());
  EXPECT_EQ(gAudioEngine.AudioEngineSampleRate(), 0.0);
  GiveTracksRegions(2);
  ASSERT_EQ(Start(), noErr);
  EXPECT_TRUE(gAudioEngine.ActiveDriverHasClock());
  EXPECT_EQ(gAudioEngine.AudioEngineSampleRate(), 48000.0);
  StopAudioEngine(kStopRelease, false);
  EXPECT_FALSE(gAudioEngine.ActiveDriverHasClock());
  EXPECT_EQ(gAudioEngine.AudioEngineSampleRate(), 0.0);

  // A driver without outputs has no clock to start: its tracks stay silent
  // (they report the missing device) and the run goes on, so that the
  // song's MIDI plays on its own clock.
  driver_.flags = 0;
  EXPECT_EQ(Start(), noErr);
  EXPECT_EQ(gTrackNodeCount, 0);
  EXPECT_FALSE(gAudioEngine.ActiveDriverHasClock());
  StopAudioEngine(kStopRelease, false);
}

// The device's own sync asks the driver in use to clock the song. Our
// drivers cannot: with one in use the song follows the audio clock, and
// without one it keeps its own.
TEST_F(EngineStart, DeviceSyncFollowsTheAudioClockOfTheDriverInUse) {
  const int32_t savedType = gAudioDeviceType;
  constexpr int32_t kUnservedType = 99;  // no driver record serves it
  const struct {
    int32_t deviceType;
    uint8_t mode;
  } cases[] = {{kDeviceTypeWinAudio, kSyncAudio}, {kUnservedType, kSyncInternal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deviceType);
    gAudioDeviceType = c.deviceType;
    SetSyncMode(kSyncAdat);
    EXPECT_EQ(gSyncMode.load(), c.mode);
  }
  gAudioDeviceType = savedType;
  SetSyncMode(kSyncInternal);
}

// The input pass: without inputs nothing carries one; an armed track fed
// by an active input of a driver with inputs keeps its own node, which now
// carries the input, and recording makes that driver the run's first.
TEST_F(EngineStart, AnArmedTrackFedByAnInputCarriesItInItsNode) {
  MakeDriverOutputs(2, 0);
  GiveTracksRegions(2);
  driver_.flags = kDriverHasOutputs | kDriverHasInputs;
  ASSERT_EQ(Start(), noErr);
  for (int32_t i = 0; i < gTrackNodeCount; ++i) EXPECT_EQ(gTrackNodes[i]->inputRecord, nullptr) << i;
  StopAudioEngine(kStopRelease, false);

  constexpr int32_t kArmed = 1;
  TrackAt(kArmed)->kind = kTrackKindRoutedAudio;
  TrackAt(kArmed)->stateFlags |= kTrackStateArmed;
  // A monitored track plays in the format its node records in: stereo
  // big-endian integers.
  static_cast<AudioChannelData*>(TbHandleDeref(TrackAt(kArmed)->audioData))->format.channels = 2;
  static_cast<AudioChannelData*>(TbHandleDeref(TrackAt(kArmed)->audioData))->format.code = kSampleNone;
  gAudioInputs.deviceType = kDeviceTypeWinAudio;
  gAudioInputs.trackKey = kArmed;
  // The input as the record setup builds it: the track holds no audio yet
  // and takes its format.
  gAudioInputs.channels = 2;
  gAudioInputs.bits = 16;
  gAudioInputs.sampleRate = 48000.0f;
  SetRecordFormat(&gAudioInputs);
  gAudioInputs.active = 1;
  // A recording makes the take's file in the song's media folder.
  const std::string folder = MakeTestFolder("engine-start-record");
  gSaveSpec = SpecOfPath(folder + "/Song.bysq");
  gMediaFolderSpec = SpecOfPath(folder);
  std::memcpy(TrackAt(kArmed)->name, "Armed", 5);  // names the file
  SetTransportRequestBits(kTransportRecordStart);
  ASSERT_EQ(Start(), noErr);
  EXPECT_NE(gAudioInputs.recordFile, kNoNativeFile);
  EXPECT_EQ(gTrackNodeCount, kTracks) << "the track's own node takes the input";
  for (int32_t i = 0; i < gTrackNodeCount; ++i)
    EXPECT_EQ(gTrackNodes[i]->inputRecord, gTrackNodes[i]->trackIndex == kArmed ? &gAudioInputs : nullptr) << i;
  EXPECT_EQ(gClockNode, driver_.nodeList);
  StopAudioEngine(kStopRelease, false);
  ASSERT_EQ(BuildRecordInputs(), noErr) << "back to no inputs";
  gSaveSpec = FileSpec{};
  gMediaFolderSpec = FileSpec{};
}

TEST_F(EngineStart, TheRunsErrorIsShownOnceAtTheStop) {
  MakeDriverOutputs(2, 0);
  GiveTracksRegions(2);
  const size_t before = MessageJournalEntries().size();
  ASSERT_EQ(Start(), noErr);
  gPlaying = 1;
  PostEngineError(kMsgTooSlowForPlayback);
  PostEngineError(kMsgRingBufferFull);  // the first error wins
  StopAudioEngine(kStopRelease, false);
  EXPECT_EQ(MessageJournalEntries().size(), before + 1);
  EXPECT_EQ(JournalCount("Hard Disk too slow for playback."), 1) << MessageJournalEntries().back().text;
  EXPECT_EQ(gEngineError.load(), 0);
  EXPECT_EQ(gPlaying, 0);

  // Error 106 is dropped while the section does not ask for it.
  ASSERT_EQ(Start(), noErr);
  gCurrentSection->hasRecordTrack = 0;
  PostEngineError(106);
  StopAudioEngine(kStopRelease, false);
  EXPECT_EQ(MessageJournalEntries().size(), before + 1);
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(EngineStart, TheTransportsStopAllTurnsAPauseIntoAFullStop) {
  MakeDriverOutputs(2, 0);
  GiveTracksRegions(2);
  ASSERT_EQ(Start(), noErr);
  SetTransportRequestBits(kTransportFromParent);
  StopAudioEngine(kStopPause, false);
  EXPECT_EQ(gEngineRunning.load(), 0);
  EXPECT_EQ(gGraphDriverCalls.stopModes, std::vector<int32_t>{kStopRelease});
}

TEST_F(EngineStart, ASongWithoutAudioBuildsNothing) {
  MakeDriverOutputs(2, 0);
  ASSERT_EQ(Start(), noErr);
  EXPECT_EQ(gTrackNodeCount, 0);
  EXPECT_EQ(driver_.nodeList, nullptr);
  EXPECT_EQ(gGraphDriverCalls.prepared, 0);
  StopAudioEngine(kStopRelease, false);
  EXPECT_EQ(gEngineRunning.load(), 0);
  EXPECT_TRUE(gGraphDriverCalls.stopModes.empty()) << "a driver without nodes is not stopped";
}

}  // namespace

namespace {

TEST_F(EngineStart, ARestartedNodeReadsAgainFromItsNewPlace) {
  MakeDriverOutputs(2, 0);
  GiveTracksRegions(2);
  ASSERT_EQ(Start(), noErr);
  AudioChannelNode* node = gTrackNodes[0];
  // The output halves: stereo at the engine's sample size.
  const size_t halfBytes = size_t(node->framesPerBlock) * 2 * size_t(node->sampleBits / 8);
  for (void* buffer : node->outputBuffers) {
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, 0x5A, halfBytes);
  }
  gPositionOffset64.store(12345);
  driver_.bufferHalf = 0;
  driver_.sinkHalf = 0;
  const int16_t subBlocks = node->subBlocksPerBuffer;
  EXPECT_EQ(RestartChannelNode(node, kEngineModePlay, 48000), noErr);
  for (void* buffer : node->outputBuffers)
    for (size_t i = 0; i < halfBytes; ++i) ASSERT_EQ(static_cast<uint8_t*>(buffer)[i], 0) << i;
  EXPECT_EQ(driver_.bufferHalf, 0) << "the device's other nodes play on in step";
  EXPECT_EQ(driver_.sinkHalf, 0);
  EXPECT_EQ(node->subBlocksPerBuffer, subBlocks) << "the half keeps its size for the rest of the run";
  EXPECT_EQ(node->subBlockCountdown, subBlocks + 2);
  EXPECT_EQ(node->subBlockRead + node->subBlockStep, node->streamBuffers[0]) << "the next block reads sub-block 0";
  EXPECT_EQ(gPositionOffset64.load(), 0);

  AudioChannelNode loose{};
  EXPECT_EQ(RestartChannelNode(&loose, kEngineModePlay, 0), kErrParam) << "no driver, no section";
}

TEST_F(EngineStart, ARecordPassEndsItsBusses) {
  MakeDriverOutputs(1, 2);
  GiveTracksRegions(1);
  ASSERT_EQ(Start(), noErr);
  ASSERT_NE(gChannelNodes[0], nullptr);
  ASSERT_NE(gChannelNodes[1], nullptr);
  // Nothing moves the engine position here: the pass ends after its bound.
  FinishRecordPass();
  for (int32_t d = 0; d < 2; ++d) {
    EXPECT_EQ(gChannelNodes[d]->finished.load(), 1) << d;
    EXPECT_EQ(gChannelNodes[d]->outputBuffers[0], nullptr) << d;
  }
}

// A node whose rate differs from the driver's plays its automation at the
// driver's rate from a copy of its own: run after run the song's stored list
// stays byte for byte as it was, and the node's event lands at the same
// frame each time.
TEST_F(EngineStart, AutomationAtAnotherRateLeavesTheStoredListAlone) {
  MakeDriverOutputs(2, 0);
  GiveTracksRegions(2);
  AutomationEvent event{};
  event.time = 44100;
  event.volume = 0x4000;
  event.kind = kAutomationVolume;
  AutomationEvent end{};
  end.time = kAutomationEnd;
  const AutomationEvent stored[2] = {event, end};
  Handle list = 0;
  ASSERT_EQ(TbHandleFromBytes(stored, &list, int32_t(sizeof stored)), noErr);
  for (int32_t run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    ASSERT_EQ(Start(), noErr);
    AudioChannelNode* node = gTrackNodes[0];
    node->automationList = list;
    PositionRecord positions{1, 0, 0.0f};
    InitNodeLevels(node, &driver_, 1, 3841, &positions, 44100.0, true);
    ASSERT_NE(node->automationList, list) << "the node plays a copy";
    const auto* played = static_cast<const AutomationEvent*>(TbHandleDeref(node->automationList));
    EXPECT_EQ(played[0].time, 48000u) << "one second at the driver's 48 kHz";
    EXPECT_EQ(played[1].time, kAutomationEnd);
    StopAudioEngine(kStopRelease, false);
    EXPECT_EQ(std::memcmp(TbHandleDeref(list), stored, sizeof stored), 0) << "the stored list changed";
  }
  TbHandleDispose(list);
}

}  // namespace

namespace {

// Eight tracks of 5,000 tiny slices of one file with gaps between them,
// played from the engine's own start through the capture device: the start
// preloads the short regions, so no slice costs a disk read and the request
// pool never runs dry.
class SlicedSong : public EngineStart {
 protected:
  static constexpr int32_t kSlicedTracks = 8;
  static constexpr int32_t kSlices = 5000;
  static constexpr int64_t kSliceFrames = 3;
  static constexpr int64_t kGapFrames = 2;
  static constexpr int64_t kFileFrames = 9000;
  static constexpr uint32_t kDataOffset = 64;
  static constexpr int32_t kBlockFrames = 256;
  static constexpr int32_t kHalfBytes = 2048;

  SlicedSong() { songTracks_ = kSlicedTracks; }

  // Frame k of the file holds k + 1, so no frame of a slice reads as silence.
  static int16_t FileSample(int64_t frame) { return int16_t(frame + 1); }
  static int64_t SliceStart(int32_t slice) { return (slice * kSliceFrames) % kFileFrames; }

  void SetUp() override {
    EngineStart::SetUp();
    if (HasFatalFailure()) return;
    file_ = EnterRawSampleFile(MakeTestFolder("engine_sliced_song") + "/slices.raw", kDataOffset, kFileFrames, FileSample);
    ASSERT_NE(file_, kNoNativeFile);
  }

  void TearDown() override {
    EngineStart::TearDown();
    if (gAudioFiles != 0) TbHandleDispose(gAudioFiles);
    gAudioFiles = 0;
    gAudioFileCount = 0;
    NativeFileClose(file_);
    ResetReadRequests();
    gPlaybackBufferBytes = kDefaultPlaybackBufferBytes;
  }

  // Every track plays the sliced table (slices of the file, none yet in
  // memory) through main output 0, audible.
  void GiveTracksSlices() {
    for (int32_t t = 0; t < kSlicedTracks; ++t) {
      GiveAudioData(t, 48000.0f);
      OnOutput(t, 0)->playFlags |= kTrackAudible;
      const Handle table = TbHandleNewZeroed(2 * kSlices * kRegionSize);
      ASSERT_NE(table, 0u);
      auto* regions = static_cast<AudioRegion*>(TbHandleDeref(table));
      for (int32_t i = 0; i < kSlices; ++i) {
        AudioRegion& slice = regions[2 * i];
        AudioRegion& gap = regions[2 * i + 1];
        for (AudioRegion* r : {&slice, &gap}) {
          r->step = 1;
          r->channels = 1;
          r->sampleRate = 48000.0f;
          r->bits = 16;
          r->bytesPerFrame = 2;
        }
        slice.length = kSliceFrames;
        slice.byteOffset = uint32_t(kDataOffset + SliceStart(i) * 2);
        slice.byteLength = uint32_t(kSliceFrames * 2);
        gap.flags = kRegionGap;
        gap.length = kGapFrames;
      }
      regions[2 * kSlices - 1].flags |= kRegionLast;
      auto* data = static_cast<AudioChannelData*>(TbHandleDeref(TrackAt(t)->audioData));
      data->format.code = kSampleSowt;
      data->format.channels = 1;
      data->format.bits = 16;
      data->regions = table;
    }
  }

  NativeFile file_ = kNoNativeFile;
};

// The song played twice in a row: the first run's blocks go at its stop,
// and the second run, a moment later, preloads its slices again rather
// than read them from the disk.
TEST_F(SlicedSong, PlaysToItsEndWithoutRunningOutOfRequests) {
  MakeDriverOutputs(1, 0);
  GetOutputRecord(0)->gain = kUnityGain;
  ASSERT_NO_FATAL_FAILURE(GiveTracksSlices());
  const int64_t songFrames = kSlices * (kSliceFrames + kGapFrames);
  gPreloadShortRegions = 1;
  // Halves of 1024 frames: the song takes many of them, as a long song
  // takes many halves of the usual size.
  gPlaybackBufferBytes = kHalfBytes;

  for (int32_t run = 0; run < 2; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    RemoveTestAudioDriver();
    InstallTestAudioDriver(MakeCaptureDevice(kBlockFrames, 48000.0f, 32, false, double(songFrames) / 48000.0));
    ResetReadRequests();
    ASSERT_EQ(Start(), noErr);
    ASSERT_EQ(gTrackNodeCount, kSlicedTracks);
    CaptureStartDevice();
    // The song's blocks and its pre-roll, with room.
    const int32_t blockBound = int32_t(songFrames / kBlockFrames) + 64;
    int32_t blocks = 0;
    for (; blocks < blockBound && gCaptureDevice.capturedFrames.load() < songFrames; ++blocks) StepCaptureBlocks(1);
    ASSERT_GE(gCaptureDevice.capturedFrames.load(), songFrames) << "after " << blocks << " blocks";
    EXPECT_EQ(gEngineError.load(), noErr);
    EXPECT_FALSE(TransportRequestHas(kTransportStop));
    const int32_t peak = ReadRequestsPeak();
    EXPECT_LE(peak, kSlicedTracks) << "a part held in memory hands its request back at once";
    if (run == 0) RecordProperty("requestPoolPeak", peak);

    // Every track plays the same slices on pair 0: eight times each sample
    // on the float scale, centred, at unity.
    int64_t frame = 0;
    for (int32_t i = 0; i < kSlices; ++i) {
      for (int64_t k = 0; k < kSliceFrames; ++k, ++frame)
        ASSERT_FLOAT_EQ(CapturedSample(0, frame, 0), kSlicedTracks * FileSample(SliceStart(i) + k) / 32768.0f)
            << "frame " << frame;
      for (int64_t k = 0; k < kGapFrames; ++k, ++frame) ASSERT_EQ(CapturedSample(0, frame, 1), 0.0f) << frame;
    }
    StopAudioEngine(kStopRelease, false);
  }
}

}  // namespace
