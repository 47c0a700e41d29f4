// Strict plug-in timing end to end: the engine song played through the
// stepped capture device, one track's node slowed past two blocks of audio
// (as a plug-in too slow for the device would), playback stopping with
// error 52 and the stop showing the report dialog in place of the message;
// with the switch off no node is timed and error 52 is a plain message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/audio_dialog_hooks.h"
#include "audio/graph/block_processing.h"
#include "audio/graph/node_profile.h"
#include "core/message_journal.h"
#include "platform/debug_output.h"
#include "platform/time.h"
#include "tests/audio/engine_song.h"

namespace {

// Long blocks: two of them (85 ms) leave an unslowed block far inside its
// time, even under the sanitizers.
constexpr int32_t kBlockFrames = 2048;
constexpr int32_t kBlocksBeforeSlow = 6;
constexpr char kPlainMessage[] = "Processor cannot process plug-ins quickly enough for playback.";

// The node the hook slows, how many blocks it timed, and the blocks the
// hook saw.
AudioChannelNode* gSlowNode = nullptr;
int32_t gHookCalls = 0;

// Works for three blocks of audio on the counter, once, on the slowed node
// when its block count reaches kBlocksBeforeSlow.
void SlowPlugIn(AudioChannelNode* node) {
  ++gHookCalls;
  if (node != gSlowNode || node->profileCount != kBlocksBeforeSlow) return;
  const uint64_t until = TimePerformanceNanoseconds() + uint64_t(3.0 * kBlockFrames * 1e9 / kDeviceRate);
  while (TimePerformanceNanoseconds() < until) {
  }
}

// The dialogs the engine asked for, by template: noted instead of made.
std::vector<int32_t>* gDialogsShown = nullptr;
constexpr int32_t kProfileReportDialog = 803;

class ProfileStop : public EngineSong {
 protected:
  void SetUp() override {
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    gSlowNode = nullptr;
    gHookCalls = 0;
    gProfileTestDelay = SlowPlugIn;
    DebugOutputClear();
    savedDialogs_ = gAudioDialogs;
    gDialogsShown = &shown_;
    gAudioDialogs.ShowProfileReport = [](Handle) { gDialogsShown->push_back(kProfileReportDialog); };
  }
  void TearDown() override {
    gAudioDialogs = savedDialogs_;
    gProfileTestDelay = nullptr;
    gProfileOn.store(0);
    EngineSong::TearDown();
  }

  // Plays from the start and finds the node of track C.
  AudioChannelNode* PlayAndFindTrackC() {
    InstallCapture(kBlockFrames, 32, false);
    PlayFromStart();
    EXPECT_EQ(gEngineError.load(), 0);
    for (AudioChannelNode* node = gCaptureDevice.ops.nodeList; node != nullptr; node = node->next)
      if (!IsBusOrOutputNode(node) && node->trackIndex == kTrackC) return node;
    return nullptr;
  }

  // The track nodes of the run, which the stop keeps for the next run.
  static std::vector<AudioChannelNode*> TrackNodes() {
    return std::vector<AudioChannelNode*>(gTrackNodes, gTrackNodes + gTrackNodeCount);
  }

  bool Shown(int32_t templateId) const {
    return std::find(shown_.begin(), shown_.end(), templateId) != shown_.end();
  }
  static int32_t Messages(const char* text) {
    int32_t count = 0;
    for (const JournalEntry& entry : MessageJournalEntries())
      if (entry.text.find(text) != std::string::npos) ++count;
    return count;
  }

  std::vector<int32_t> shown_;
  AudioDialogHooks savedDialogs_{};
};

TEST_F(ProfileStop, ANodeSlowerThanTwoBlocksStopsPlaybackWithTheReport) {
  gProfileOn.store(kProfileSwitch);
  gSlowNode = PlayAndFindTrackC();
  ASSERT_NE(gSlowNode, nullptr);
  const std::vector<AudioChannelNode*> nodes = TrackNodes();
  for (int32_t b = 0; b < 40 && (gTransportRequest.load() & kTransportStop) == 0; ++b) StepCaptureBlocks(1);
  ASSERT_EQ(gEngineError.load(), kMsgPluginsTooSlow);
  EXPECT_EQ(gSlowNode->profileCount, uint32_t(kBlocksBeforeSlow + 1)) << "the slowed block is the one that stopped";
  EXPECT_GE(double(gSlowNode->profileLargest), 2.0 * kBlockFrames * 1e9 / kDeviceRate);
  for (AudioChannelNode* node : nodes) EXPECT_GT(node->profileCount, 0u) << "track " << node->trackIndex;

  SettleTransport();
  EXPECT_EQ(gPlaying, 0);
  EXPECT_EQ(gEngineRunning.load(), 0);
  EXPECT_EQ(gEngineError.load(), 0);
  EXPECT_TRUE(Shown(kProfileReportDialog)) << "the report, in place of the message";
  EXPECT_EQ(Messages(kPlainMessage), 0);
  EXPECT_EQ(gProfileReport, 0u) << "freed after the dialog";
  EXPECT_EQ(gProfileOn.load() & kProfileSwitch, kProfileSwitch);
  // The song's nodes have no rack: no plug-in to name.
  EXPECT_EQ(DebugOutputText().find("PlugIn Profile"), std::string::npos);
}

TEST_F(ProfileStop, WithTheSwitchOffNothingIsTimedAndError52IsAPlainMessage) {
  gSlowNode = PlayAndFindTrackC();
  ASSERT_NE(gSlowNode, nullptr);
  const std::vector<AudioChannelNode*> nodes = TrackNodes();
  StepCaptureBlocks(kBlocksBeforeSlow * 2);
  EXPECT_EQ(gEngineError.load(), 0);
  EXPECT_EQ(gHookCalls, 0);
  for (AudioChannelNode* node : nodes) EXPECT_EQ(node->profileCount, 0u) << "track " << node->trackIndex;

  // The same error, raised elsewhere.
  PostEngineError(kMsgPluginsTooSlow);
  SettleTransport();
  EXPECT_EQ(gPlaying, 0);
  EXPECT_FALSE(Shown(kProfileReportDialog));
  EXPECT_EQ(Messages(kPlainMessage), 1);
}

TEST_F(ProfileStop, AnotherErrorUnderStrictTimingIsItsOwnMessage) {
  gProfileOn.store(kProfileSwitch);
  ASSERT_NE(PlayAndFindTrackC(), nullptr);
  StepCaptureBlocks(2);
  PostEngineError(kMsgTooSlowForPlayback);
  SettleTransport();
  EXPECT_FALSE(Shown(kProfileReportDialog));
  EXPECT_EQ(Messages(kPlainMessage), 0);
  EXPECT_EQ(Messages("Hard Disk too slow for playback."), 1);
  EXPECT_EQ(gProfileReport, 0u);
}

}  // namespace
