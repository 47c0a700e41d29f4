// A run's life on a test driver: the start builds and prepares the graph,
// a pause keeps the engine running with its scratch buffers, a full stop
// stops the device before it releases every node, and the run's error is
// shown once. The start runs the disk worker, hence a threaded test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "audio/engine_buffers.h"
#include "audio/engine_graph.h"
#include "audio/latency_preroll.h"
#include "audio/region_stream.h"
#include "core/message_journal.h"
#include "docs/automation_list.h"
#include "midi/clock/transport_state.h"
#include "tests/support/test_env.h"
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
