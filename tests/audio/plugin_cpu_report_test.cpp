// Strict plug-in timing with real plug-ins in the racks of the engine song:
// a plug-in that takes three blocks of audio to process one (tp_slow)
// stops playback with error 52, and dialog 803 shows the report naming it
// with its node's figures; a normal stop writes every node's figures to the
// debug output under one heading. Expected lines are made here from the
// figures the nodes kept, in the report's own format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_dialog_hooks.h"
#include "audio/graph/block_processing.h"
#include "audio/graph/node_profile.h"
#include "core/pascal_strings.h"
#include "model/current_state.h"
#include "platform/debug_output.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "tests/audio/engine_song.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

namespace {

// Long blocks, as for the engine's own timing tests: an unslowed block
// stays far inside two blocks of audio even under the sanitizers.
constexpr int32_t kBlockFrames = 2048;
constexpr char kHeading[] = "====== PlugIn Profile ==========\n";

std::string Figures(const AudioChannelNode* node) {
  char text[320];
  const long double total = static_cast<long double>(node->profileTotal) * 1e-9L;
  const long double average =
      static_cast<long double>(node->profileTotal) / (static_cast<long double>(node->profileCount) * 1e9L);
  const long double largest = static_cast<long double>(node->profileLargest) * 1e-9L;
  const double slice = double(node->framesPerBlock) / double(node->sampleRate);
  std::snprintf(text, sizeof text, "Total Time=%Lf, Avg. Time=%Lf, Max Time=%Lf, Slice Time=%f", total, average,
                largest, slice);
  return text;
}

class PluginCpuReport;
// The fixture that notes the report's dialog while a test runs.
PluginCpuReport* gReportReader = nullptr;
constexpr int32_t kProfileReportDialog = 803;

class PluginCpuReport : public EngineSong {
 protected:
  void SetUp() override {
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    DebugOutputClear();
    savedDialogs_ = gAudioDialogs;
    gReportReader = this;
    gAudioDialogs.ShowProfileReport = [](Handle report) { gReportReader->NoteReport(report); };
  }
  void TearDown() override {
    gAudioDialogs = savedDialogs_;
    gProfileOn.store(0);
    for (const Played& p : played_) {
      SetCurrentTrackIndex(p.track);
      Handle data = gCurrentTrack->audioData;
      while (PluginInstance* head = ChannelRackHead(data)) {
        bool closed = false;
        SetChannelRackHead(data, RemoveNthPluginFromChain(head, 0, &closed, false));
      }
    }
    EngineSong::TearDown();
  }

  // The test plug-in inserted on the track as the Plug-Ins window inserts it.
  void Insert(const char* name, int32_t track) {
    // Named by its file alone, so that no folder lends it a vendor part.
    const FileSpec spec = SpecOfPath(TestBinaryDir() + "/" + name + ".so");
    ASSERT_EQ(AddPluginFile(&spec, 0, -1, kPluginKindVst, 0, P(name).data(), nullptr, 0, 0.0), noErr);
    SetCurrentTrackIndex(track);
    ASSERT_EQ(PluginManagerCommand(kManagerToCurrentTrack, gPluginCount - 1), noErr);
    ASSERT_NE(ChannelRackHead(gCurrentTrack->audioData), nullptr);
    played_.push_back({track, nullptr});
  }

  // Plays from the start and finds the nodes of the tracks with plug-ins.
  void Play() {
    InstallCapture(kBlockFrames, 32, false);
    PlayFromStart();
    ASSERT_EQ(gEngineError.load(), 0);
    for (Played& p : played_) {
      p.node = nullptr;
      for (AudioChannelNode* node = gCaptureDevice.ops.nodeList; node != nullptr; node = node->next)
        if (!IsBusOrOutputNode(node) && node->trackIndex == p.track) p.node = node;
      ASSERT_NE(p.node, nullptr) << "track " << p.track;
    }
  }

  struct Played {
    int32_t track;
    AudioChannelNode* node;
  };
  std::vector<Played> played_;
  // The report's dialog, noted instead of made: what it would show, taken
  // while it would be up.
  void NoteReport(Handle report) {
    shown_.push_back(kProfileReportDialog);
    if (report == 0) return;
    report_ = static_cast<const char*>(TbHandleDeref(report));
    for (const Played& p : played_) reportFigures_.push_back(Figures(p.node));
  }

  std::vector<int32_t> shown_;
  AudioDialogHooks savedDialogs_{};
  std::string report_;
  std::vector<std::string> reportFigures_;
};

TEST_F(PluginCpuReport, ASlowPlugInStopsPlaybackAndTheReportNamesIt) {
  Insert("tp_slow", kTrackC);
  gProfileOn.store(kProfileSwitch);
  Play();
  for (int32_t b = 0; b < 8 && (gTransportRequest.load() & kTransportStop) == 0; ++b) StepCaptureBlocks(1);
  EXPECT_EQ(gEngineError.load(), kMsgPluginsTooSlow);
  SettleTransport();
  EXPECT_EQ(gPlaying, 0);
  ASSERT_EQ(std::count(shown_.begin(), shown_.end(), kProfileReportDialog), 1)
      << "the report, once, in place of the message";
  ASSERT_EQ(reportFigures_.size(), 1u);
  EXPECT_EQ(report_, "tp_slow on Track 3\r\n " + reportFigures_[0] + "\r\n");
  EXPECT_GE(double(played_[0].node->profileLargest), 2.0 * kBlockFrames * 1e9 / kDeviceRate);
  EXPECT_EQ(DebugOutputText().find("PlugIn Profile"), std::string::npos) << "the report takes no heading";
  EXPECT_EQ(gProfileReport, 0u) << "freed after the dialog";
}

// Every stop writes the heading once, before the first node's lines; each
// node with plug-ins names them and gives its figures.
TEST_F(PluginCpuReport, ANormalStopWritesEachNodesFiguresUnderOneHeading) {
  Insert("tp_gain", kTrackC);
  Insert("tp_gain", kTrackD);
  gProfileOn.store(kProfileSwitch);
  for (int32_t run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    DebugOutputClear();
    Play();
    StepCaptureBlocks(4);
    ASSERT_EQ(gEngineError.load(), 0);
    StopPlaying();
    const std::string text = DebugOutputText();
    EXPECT_EQ(text.find(kHeading), 0u) << text;
    EXPECT_EQ(text.find(kHeading, 1), std::string::npos) << text;
    for (const Played& p : played_) {
      const std::string lines = "tp_gain on Track " + std::to_string(p.track + 1) + "\ncore=" +
                                std::to_string(p.node->core) + " Total Calls=" +
                                std::to_string(p.node->profileCount) + ", " + Figures(p.node) + "\n";
      EXPECT_NE(text.find(lines), std::string::npos) << lines << "in\n" << text;
    }
    EXPECT_EQ(std::count(shown_.begin(), shown_.end(), kProfileReportDialog), 0);
  }
}

}  // namespace
