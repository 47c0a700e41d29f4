// Timing a node's blocks under strict plug-in timing: the overrun that
// stops playback (two blocks of audio, against a performance counter on
// the virtual clock), the figures a node keeps, the report text and the
// lines written for a node whose rack holds plug-ins.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/graph/channel_node.h"
#include "audio/graph/engine_graph.h"
#include "audio/graph/node_profile.h"
#include "audio/render/track_render.h"
#include "midi/clock/transport_state.h"
#include "platform/debug_output.h"
#include "platform/memory.h"
#include "platform/status.h"
#include "platform/time.h"

namespace {

// Drives the node profiler on a virtual clock, so that a block lasts as long as a test says, then
// checks the node's figures, the stop raised on an overrun and the text written. The results come
// back through shared globals (the pending error, the transport request, the profile flags and the
// report handle), so the fixture resets them before and after a test. A timed block is a start
// call and an end call around an advance of the clock, linked by one array of times. The derived
// fixture fills in the figures by hand instead, which leaves its tests to check selection and
// wording.
constexpr int32_t kEngineModePlaying = 2;

class NodeProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests compare nanoseconds for equality, which holds because time moves here by
    // TimeAdvanceVirtual and not by the speed of the machine.
    TimeUseVirtualClock(true);
    gEngineError.store(0);
    gTransportRequest.store(0);
    gOfflineRenderActive.store(0);
    gEngineMode.store(kEngineModePlaying);
    // The heading bit is left out on purpose: a test that wants the heading adds
    // kProfileHeadingDue, and the internal track's expected text relies on its absence.
    gProfileOn.store(kProfileSwitch);
    node_ = std::make_unique<AudioChannelNode>();
    DebugOutputClear();
  }
  void TearDown() override {
    TimeUseVirtualClock(false);
    gEngineError.store(0);
    gTransportRequest.store(0);
    gOfflineRenderActive.store(0);
    gEngineMode.store(0);
    gProfileOn.store(0);
    // The report is made on first use and belongs to the global, so it must go here; otherwise the
    // next test would append to old text, and checks that no report exists would fail.
    if (gProfileReport != 0) TbHandleDispose(gProfileReport);
    gProfileReport = 0;
  }

  // One block of the node that takes `microseconds` on the counter.
  void TimedBlock(uint64_t microseconds) {
    // The array carries the clock reading from the start call to the end call. A new one for each
    // block keeps blocks from being measured against an earlier one.
    int64_t times[4] = {};
    ProfileNode(node_.get(), times, kProfileStart);
    TimeAdvanceVirtual(microseconds);
    ProfileNode(node_.get(), times, kProfileEnd);
  }

  // Copies the text up to its NUL, so the result stays valid when the report later grows; no
  // report reads as an empty string.
  std::string Report() const {
    return gProfileReport != 0 ? static_cast<const char*>(TbHandleDeref(gProfileReport)) : std::string();
  }

  std::unique_ptr<AudioChannelNode> node_;
};

// The limit is 2 x frames / rate. For 512 frames at 44100 it is 23219.95 us, so 23219 passes and
// 23220 stops; 256 at 48000 gives 10666.67 us and 2048 at 96000 gives 42666.67 us, each tried one
// microsecond step to either side.
TEST_F(NodeProfile, ABlockLongerThanTwoBlocksOfAudioStopsPlayback) {
  struct Case {
    uint16_t frames;
    float rate;
    uint64_t microseconds;
  };
  for (const Case c : {Case{512, 44100.0f, 23300}, Case{512, 44100.0f, 20000}, Case{512, 44100.0f, 23219},
                       Case{512, 44100.0f, 23220}, Case{256, 48000.0f, 10666}, Case{256, 48000.0f, 10667},
                       Case{2048, 96000.0f, 42667}, Case{2048, 96000.0f, 42666}}) {
    // A new node per case, so that the count of 1 below belongs to this case alone.
    node_ = std::make_unique<AudioChannelNode>();
    node_->framesPerBlock = c.frames;
    node_->sampleRate = c.rate;
    // Both globals would otherwise still hold the stop of the case before, and a passing block
    // would look like an overrun.
    gEngineError.store(0);
    gTransportRequest.store(0);
    TimedBlock(c.microseconds);
    // In nanoseconds, the unit of the node's figures; the counter's microseconds are multiplied by
    // 1000 to match.
    const double twoBlocks = 2.0 * c.frames * 1e9 / c.rate;
    const bool stops = double(c.microseconds) * 1000.0 >= twoBlocks;
    const std::string label = std::to_string(c.frames) + " frames at " + std::to_string(c.rate) + ", " +
                              std::to_string(c.microseconds) + " us";
    EXPECT_EQ(gEngineError.load(), stops ? kMsgPluginsTooSlow : 0) << label;
    EXPECT_EQ((gTransportRequest.load() & kTransportStop) != 0, stops) << label;
    // The block's time is kept whether or not it overran.
    EXPECT_EQ(node_->profileLast, c.microseconds * 1000) << label;
    EXPECT_EQ(node_->profileCount, 1u) << label;
  }
}

TEST_F(NodeProfile, TheFiguresKeepTheLastTheLargestAndTheSum) {
  node_->framesPerBlock = 512;
  node_->sampleRate = 44100.0f;
  // The largest value is neither first nor last, so the three figures can't be mistaken for one
  // another. All four lie under the 23.2 ms limit, hence no error at the end.
  for (uint64_t microseconds : {3000, 9000, 1000, 5000}) TimedBlock(microseconds);
  EXPECT_EQ(node_->profileLast, 5000000u);
  EXPECT_EQ(node_->profileLargest, 9000000u);
  EXPECT_EQ(node_->profileTotal, 18000000.0);
  EXPECT_EQ(node_->profileCount, 4u);
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(NodeProfile, TheNextNodesTimeStartsWhereTheBlockEnded) {
  node_->framesPerBlock = 512;
  node_->sampleRate = 44100.0f;
  AudioChannelNode next{};
  next.framesPerBlock = 512;
  next.sampleRate = 44100.0f;
  int64_t times[4] = {};
  ProfileNode(node_.get(), times, kProfileStart);
  TimeAdvanceVirtual(3000);
  ProfileNode(node_.get(), times, kProfileEnd);
  TimeAdvanceVirtual(2000);
  // This node gets no start call: its time runs from the reading that the previous end left in the
  // array. Measured from the first start it would be 5000 us instead of 2000.
  ProfileNode(&next, times, kProfileEnd);
  EXPECT_EQ(node_->profileLast, 3000000u);
  EXPECT_EQ(next.profileLast, 2000000u);
}

TEST_F(NodeProfile, NoDeadlineHoldsOfflineOrWhenNotPlaying) {
  node_->framesPerBlock = 512;
  node_->sampleRate = 44100.0f;
  struct Case {
    uint8_t offline;
    int32_t engineMode;
  };
  // A render to file or an effects render; an offline pass of one track
  // (mode 3); the jukebox starting (mode 4).
  for (const Case c : {Case{1, kEngineModePlaying}, Case{0, 3}, Case{0, 4}}) {
    gOfflineRenderActive.store(c.offline);
    gEngineMode.store(c.engineMode);
    // 100 ms is over four times the two-block limit, so nothing but the offline flag or the engine
    // mode can hold the error back.
    TimedBlock(100000);
    EXPECT_EQ(gEngineError.load(), 0) << int(c.offline) << " " << c.engineMode;
    EXPECT_EQ(gTransportRequest.load(), 0u);
  }
  EXPECT_EQ(node_->profileCount, 3u) << "an offline block is timed all the same";
}

TEST_F(NodeProfile, AnErrorAlreadyPendingIsKept) {
  node_->framesPerBlock = 512;
  node_->sampleRate = 44100.0f;
  gEngineError.store(kMsgTooSlowForPlayback);
  // 30 ms is past the 23.2 ms limit and would raise kMsgPluginsTooSlow if no error were waiting.
  TimedBlock(30000);
  EXPECT_EQ(gEngineError.load(), kMsgTooSlowForPlayback);
}

TEST_F(NodeProfile, TheReportGrowsByTextsAndLineEnds) {
  // A length byte of 5 followed by six letters: the X must not show up in the report, which proves
  // that the length is obeyed.
  const uint8_t pascal[] = {5, 'D', 'e', 'l', 'a', 'y', 'X'};
  EXPECT_EQ(AppendReportText(&gProfileReport, "Reverb", false, false), noErr);
  ASSERT_NE(gProfileReport, 0u) << "made on first use";
  EXPECT_EQ(AppendReportText(&gProfileReport, " on Track 1", false, true), noErr);
  EXPECT_EQ(AppendReportText(&gProfileReport, pascal, true, true), noErr);
  // Empty text with a line end still adds its CR LF, which gives the blank line at the end of the
  // expected text.
  EXPECT_EQ(AppendReportText(&gProfileReport, "", false, true), noErr);
  EXPECT_EQ(Report(), "Reverb on Track 1\r\nDelay\r\n\r\n");
  // The four calls make 19 + 7 + 2 = 28 characters, so the block is 29 bytes long.
  EXPECT_EQ(TbHandleSize(gProfileReport), int32_t(Report().size() + 1)) << "the block ends with its NUL";
}

// A node that rendered 4 blocks in 2 ms in all, 0.8 ms at most, on core 1.
class NodeProfileLines : public NodeProfile {
 protected:
  void SetUp() override {
    // The base must run first, since it creates the node that is filled in next.
    NodeProfile::SetUp();
    Figures(node_.get());
    // Counted from zero: index 2 is written as "Track 3".
    node_->trackIndex = 2;
  }
  static void Figures(AudioChannelNode* node) {
    node->framesPerBlock = 512;
    node->sampleRate = 44100.0f;
    node->core = 1;
    node->profileCount = 4;
    node->profileTotal = 2000000.0;
    node->profileLargest = 800000;
    node->profileLast = 400000;
  }
  // Pascal strings: the first byte is the length and no NUL follows.
  static constexpr uint8_t kReverb[] = {6, 'R', 'e', 'v', 'e', 'r', 'b'};
  static constexpr uint8_t kDelay[] = {5, 'D', 'e', 'l', 'a', 'y'};
  const ConstStringPtr names_[2] = {kReverb, kDelay};
};

// Total 2e6 ns = 0.002 s; average 2e6 / (4 x 1e9); largest 8e5 ns; the
// slice 512 / 44100 s.
constexpr char kSummary[] = "Total Time=0.002000, Avg. Time=0.000500, Max Time=0.000800, Slice Time=0.011610";

TEST_F(NodeProfileLines, TheReportNamesEachPlugInThenTheNodesTimes) {
  gProfileOn.store(kProfileSwitch | kProfileHeadingDue);
  WriteNodeProfileLines(node_.get(), names_, 2, kProfileReportLines);
  EXPECT_EQ(Report(), std::string("Reverb on Track 3\r\nDelay on Track 3\r\n ") + kSummary + "\r\n");
  EXPECT_EQ(gProfileOn.load(), kProfileSwitch) << "the heading is not written to the report, and no longer due";

  AudioChannelNode bus{};
  Figures(&bus);
  // Stored plus one, so 2 is written as "Aux 1"; the zero of a plain track node means that it is
  // no bus.
  bus.busNumberPlus1 = 2;
  WriteNodeProfileLines(&bus, names_, 1, kProfileReportLines);
  // The bus's lines are appended to the track's, so the text is searched; the leading line end
  // shows that the name starts a line of its own.
  EXPECT_NE(Report().find("\r\nReverb on Aux 1\r\n "), std::string::npos) << Report();
  EXPECT_EQ(DebugOutputText(), "") << "the report goes to the dialog alone";
}

TEST_F(NodeProfileLines, TheDebugOutputHasTheHeadingOncePerStop) {
  gProfileOn.store(kProfileSwitch | kProfileHeadingDue);
  AudioChannelNode bus{};
  Figures(&bus);
  bus.busNumberPlus1 = 1;
  bus.core = 0;
  WriteNodeProfileLines(node_.get(), names_, 2, kProfileDebugLines);
  // The first call wrote the heading and cleared its bit, so this one goes straight to the names.
  WriteNodeProfileLines(&bus, names_, 1, kProfileDebugLines);
  EXPECT_EQ(DebugOutputText(), std::string("====== PlugIn Profile ==========\n"
                                           "Reverb on Track 3\n"
                                           "Delay on Track 3\n"
                                           "core=1 Total Calls=4, ") +
                                   kSummary + "\nReverb on Aux 0\ncore=0 Total Calls=4, " + kSummary + "\n");
  EXPECT_EQ(gProfileReport, 0u);

  // The next stop asks for it again.
  DebugOutputClear();
  // Or-ing the bit in leaves the profile switch set.
  gProfileOn.fetch_or(kProfileHeadingDue);
  WriteNodeProfileLines(&bus, names_, 1, kProfileDebugLines);
  EXPECT_EQ(DebugOutputText().find("====== PlugIn Profile ==========\nReverb on Aux 0\n"), 0u) << DebugOutputText();
}

TEST_F(NodeProfileLines, TheInternalTrackIsNamedAloneAndLeftOutOfTheReport) {
  node_->internalTrack = 1;
  WriteNodeProfileLines(node_.get(), names_, 1, kProfileDebugLines);
  EXPECT_EQ(DebugOutputText(), std::string("Reverb\ncore=1 Total Calls=4, ") + kSummary + "\n");
  WriteNodeProfileLines(node_.get(), names_, 1, kProfileReportLines);
  EXPECT_EQ(gProfileReport, 0u);
}

TEST_F(NodeProfileLines, ANodeWithoutPlugInsOrTimedBlocksGivesNoLine) {
  // No rack; a rack whose chain holds no plug-in; plug-ins but no block
  // timed.
  NodeRack rack{};
  for (int32_t mode : {kProfileDebugLines, kProfileReportLines}) {
    node_->rack = nullptr;
    // The figures show four timed blocks, so it is the missing rack, and below the empty one, that
    // keeps the lines away.
    ProfileNode(node_.get(), nullptr, mode);
    node_->rack = &rack;
    ProfileNode(node_.get(), nullptr, mode);
    AudioChannelNode untimed{};
    WriteNodeProfileLines(&untimed, names_, 2, mode);
  }
  // The rack is a local and the node outlives this body, so the pointer must not stay behind.
  node_->rack = nullptr;
  EXPECT_EQ(DebugOutputText(), "");
  EXPECT_EQ(gProfileReport, 0u);
}

}  // namespace
