// The graph of a run as the builders lay it out on a driver: bus nodes in
// ascending order after the track nodes, each in its driver's format; the
// node table's limit with the tracks it leaves out; a node's sends, level,
// pan and gains from its output. The reference values come from the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/engine_start.h"
#include "audio/graph/fader_stage.h"
#include "audio/streams/disk_streaming.h"
#include "audio/graph/graph_builders.h"
#include "audio/render/track_render.h"
#include "audiofiles/disk_worker.h"
#include "audio/wiring.h"
#include "core/memory_helpers.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/ports/outputs_table.h"
#include "model/device_types.h"
#include "model/event_list.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/track_outputs.h"
#include "model/track_records.h"
#include "model/fader_law.h"
#include "model/plugins_hooks.h"
#include "tests/audio/engine_graph_fixture.h"
#include "tests/support/journal_texts.h"
#include "tests/support/test_env.h"

namespace {

constexpr uint8_t kSendEnabled = 0x10;
constexpr uint8_t kSendPostFader = 0x40;

// The pan law and the master scale as the rules state them.
StereoGains LawGains(int32_t level, int32_t pan) {
  const double l = std::max(level, 0), p = std::min(std::max(pan, 0), 127);
  if (p <= 64) return {int32_t(l), int32_t(std::floor((p * l + 32) / 64))};
  return {int32_t(std::floor(l * (127 - p) / 63 + 0.5)), int32_t(l)};
}
int32_t LawMasterScale(int32_t level, int32_t scale) { return scale >= 4096 ? level : int32_t(int64_t(level) * scale / 4096); }

TEST_F(EngineGraph, TrackNodesPrecedeTheBussesInAscendingOrder) {
  MakeDriverOutputs(2, 2);
  GiveTracksRegions(2);
  AudioDriverOps* first = nullptr;
  ASSERT_EQ(BuildOutputNodes(nullptr, kEngineModePlay, &first), noErr);
  EXPECT_EQ(first, &driver_);
  ASSERT_EQ(BuildTrackNodes(gCurrentSectionHandle), noErr);
  ASSERT_EQ(gTrackNodeCount, kTracks);

  const std::vector<AudioChannelNode*> list = DriverList();
  ASSERT_EQ(list.size(), size_t(kTracks + 2));
  for (int32_t i = 0; i < kTracks; ++i) {
    SCOPED_TRACE(i);
    AudioChannelNode* node = list[size_t(i)];
    EXPECT_EQ(node, gTrackNodes[kTracks - 1 - i]) << "the last track built heads the list";
    EXPECT_EQ(node->trackIndex, kTracks - 1 - i);
    EXPECT_EQ(node->section, gCurrentSectionHandle);
    EXPECT_EQ(node->driver, &driver_);
    EXPECT_EQ(node->outputIndex, (kTracks - 1 - i) % 2);
    EXPECT_EQ(node->outputPair, (kTracks - 1 - i) % 2);
    EXPECT_EQ(node->destination, nullptr) << "an output without effects plays to the device";
    // The track's audio data links its node while the run lasts.
    const auto* data = static_cast<AudioChannelData*>(TbHandleDeref(TrackAt(node->trackIndex)->audioData));
    EXPECT_EQ(ChannelDataNode(data), node);
  }
  for (int32_t d = 0; d < 2; ++d) {
    SCOPED_TRACE(d);
    AudioChannelNode* bus = list[size_t(kTracks + d)];
    EXPECT_EQ(bus, gChannelNodes[d]);
    EXPECT_EQ(bus->busNumberPlus1, d + 1);
    EXPECT_EQ(bus->outputIndex, 2 + d);
    EXPECT_EQ(bus->master, 0);
    EXPECT_EQ(bus->core, 0);
    EXPECT_EQ(bus->channels, 2);
    // 24-bit samples travel in 32-bit containers, stereo.
    EXPECT_EQ(bus->sampleBits, 32);
    EXPECT_EQ(bus->bytesPerFrame, 8);
    EXPECT_EQ(bus->framesPerBlock, kGraphBlockFrames);
    EXPECT_EQ(bus->stageFlags, kStageFader);
    EXPECT_NE(bus->outputBuffers[0], nullptr);
    EXPECT_NE(bus->outputBuffers[1], nullptr);
  }
  EXPECT_EQ(gChannelNodes[2], nullptr) << "no chain on the master: no master node";
}

TEST_F(EngineGraph, NoAuxBusAndNoMasterChainBuildNothing) {
  MakeDriverOutputs(2, 0);
  EXPECT_EQ(BuildOutputNodes(nullptr, kEngineModePlay, nullptr), noErr);
  EXPECT_EQ(driver_.nodeList, nullptr);
  for (AudioChannelNode* bus : gChannelNodes) EXPECT_EQ(bus, nullptr);
  EXPECT_EQ(gTrackNodeCount, 0);
}

TEST_F(EngineGraph, TracksBeyondTheLimitAreLeftOutAndTheRestPlay) {
  MakeDriverOutputs(2, 0);
  GiveTracksRegions(2);
  gTrackNodeLimit = 3;
  ASSERT_EQ(BuildTrackNodes(gCurrentSectionHandle), noErr);
  EXPECT_EQ(gTrackNodeCount, 3);
  EXPECT_EQ(DriverList().size(), 3u);
  for (int32_t i = 0; i < kTracks; ++i)
    EXPECT_EQ((TrackAt(i)->audioFlags & kTrackAudioLeftOut) != 0, i >= 3) << i;
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(gTrackNodes[i]->trackIndex, i);

  // The next start decides afresh: with room for all, none is left out.
  for (int32_t i = 0; i < gTrackNodeCount; ++i) ReleaseChannelNode(gTrackNodes[i], kStopRelease, false);
  gTrackNodeCount = 0;
  driver_.nodeList = nullptr;
  gTrackNodeLimit = kTracks;
  ASSERT_EQ(BuildTrackNodes(gCurrentSectionHandle), noErr);
  EXPECT_EQ(gTrackNodeCount, kTracks);
  for (int32_t i = 0; i < kTracks; ++i) EXPECT_EQ(TrackAt(i)->audioFlags & kTrackAudioLeftOut, 0) << i;
}

// A track whose device is missing plays no audio, and the rest of the run
// goes on (the build succeeds, so the MIDI plays): a play says so once,
// pointing where a device is chosen when the driver has none open, and to
// the port changes when no driver serves the track's device type at all.
TEST_F(EngineGraph, TracksWithoutTheirDeviceStaySilentWithOneMessage) {
  // An audio device type that no driver of this build serves.
  constexpr uint8_t kNoDriverType = 19;
  ASSERT_EQ(FindOutputDriver(kNoDriverType), nullptr);
  // The messages' texts are the program's own.
  int16_t resources = -1;
  ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&resources, "engine_graph_messages"));
  MakeDriverOutputs(2, 0);
  GiveTracksRegions(2);
  const struct {
    const char* what;
    uint8_t flags;
    uint8_t outputType;
    int32_t mode;
    const char* told;  // a part of the one message, or null for none
  } cases[] = {
      {"no device open", 0, kDeviceTypeWinAudio, kEngineModePlay, "Setup \xE2\x96\xB8 Digital Audio"},
      {"no driver of the type", kDriverHasOutputs, kNoDriverType, kEngineModePlay, "Change Ports"},
      {"not a play", 0, kDeviceTypeWinAudio, kEngineModeBackward, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver_.flags = c.flags;
    for (int32_t i = 0; i < OutputRecordCount(); ++i) GetOutputRecord(i)->slotType[0] = c.outputType;
    gEngineRun.mode = c.mode;
    MessageJournalClear();
    EXPECT_EQ(BuildTrackNodes(gCurrentSectionHandle), noErr);
    EXPECT_EQ(gTrackNodeCount, 0);
    EXPECT_EQ(driver_.nodeList, nullptr);
    const std::vector<std::string> told = JournalTexts();
    if (c.told == nullptr) {
      EXPECT_TRUE(told.empty());
      continue;
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
  }
  CloseProgramResources(&resources);
}

TEST_F(EngineGraph, NodeTableTakesEntriesUpToTheLimit) {
  gTrackNodeLimit = 2;
  AudioChannelNode* a = AllocChannelNode();
  ASSERT_NE(a, nullptr);
  ++gTrackNodeCount;
  a->level = 77;
  a->finished.store(1);
  ASSERT_NE(AllocChannelNode(), nullptr);
  ++gTrackNodeCount;
  EXPECT_EQ(AllocChannelNode(), nullptr);
  EXPECT_EQ(ChannelNodeAllocError(), kMsgTooManyNodes);
  gTrackNodeCount = 1;
  EXPECT_EQ(ChannelNodeAllocError(), kErrMemFull);
  gMemoryErrorPending = -117;
  EXPECT_EQ(ChannelNodeAllocError(), -117);
  gMemoryErrorPending = 0;

  // An entry is kept between runs and comes back zero-filled.
  gTrackNodeCount = 0;
  EXPECT_EQ(AllocChannelNode(), a);
  EXPECT_EQ(a->level, 0);
  EXPECT_EQ(a->finished.load(), 0);
}

// A released node gives back its rack record, and the kept nodes of the
// table go for good when the table is freed.
TEST_F(EngineGraph, ReleasedNodesGiveBackTheirRackAndTheTableFreesThem) {
  AudioChannelNode* node = AllocChannelNode();
  ASSERT_NE(node, nullptr);
  ++gTrackNodeCount;
  node->channels = 2;
  int32_t rewireSource = 0;
  uint32_t mask = 0;
  int32_t outputs = 0;
  ASSERT_EQ(SetupNodeRack(node, nullptr, &mask, &outputs, 0, 32, 0, &rewireSource), noErr);
  ASSERT_NE(node->rack, nullptr);
  ReleaseChannelNode(node, kStopRelease, false);
  EXPECT_EQ(node->rack, nullptr);
  EXPECT_EQ(node->rackChainHead, nullptr);

  ASSERT_NE(AllocChannelNode(), nullptr);
  FreeChannelNodes();
  EXPECT_EQ(gTrackNodeCount, 0);
  for (AudioChannelNode* kept : gTrackNodes) EXPECT_EQ(kept, nullptr);
}

// The record side waits for the disk worker that the engine runs.
TEST_F(EngineGraph, TheRecordSideAsksTheEnginesDiskWorker) {
  gDiskWorkerHooks.DiskRingBusy = nullptr;
  WireAudioEngine();
  EXPECT_EQ(gDiskWorkerHooks.DiskRingBusy, &DiskRingBusy);
  EXPECT_FALSE(gDiskWorkerHooks.DiskRingBusy()) << "no disk worker runs";
}

TEST_F(EngineGraph, SendsFollowTheOutputsSlotsWhoseBusHasANode) {
  MakeDriverOutputs(1, 3);
  ASSERT_EQ(BuildOutputNodes(nullptr, kEngineModePlay, nullptr), noErr);
  // Bus 2 has no node: its slot is passed over.
  ReleaseChannelNode(gChannelNodes[1], kStopRelease, false);
  OutputChannel* output = GetOutputRecord(0);
  output->sends[0] = {100, 64, kSendEnabled | kSendPostFader};
  output->sends[1] = {127, 64, kSendEnabled};
  output->sends[2] = {127, 96, kSendEnabled};

  AudioChannelNode node{};
  BuildSendList(&node, 0);
  const struct {
    uint8_t destination, preFader;
    int32_t level, pan;
  } expected[] = {{1, 0, gFaderLawTable[100], 64}, {3, 1, 0x8000, 96}};
  for (size_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    const NodeSend& send = node.sends[s];
    EXPECT_EQ(send.destination, expected[s].destination);
    EXPECT_EQ(send.preFader, expected[s].preFader);
    EXPECT_EQ(send.level, expected[s].level);
    EXPECT_EQ(send.pan, expected[s].pan);
    const StereoGains gains = LawGains(expected[s].level, expected[s].pan);
    EXPECT_EQ(send.leftGain, gains.left);
    EXPECT_EQ(send.rightGain, gains.right);
  }
  EXPECT_EQ(node.sends[2].destination, 0) << "the list ends after the last filled slot";
  EXPECT_EQ(node.feedsEffects, 1);

  // Slots switched off send nothing and feed no effects.
  for (SendSlot& slot : output->sends) slot.flags = 0;
  BuildSendList(&node, 0);
  EXPECT_EQ(node.sends[0].level, 0);
  EXPECT_EQ(node.feedsEffects, 0);
  // No output: no sends.
  BuildSendList(&node, -1);
  EXPECT_EQ(node.sends[0].destination, 0);
}

TEST_F(EngineGraph, OutputLevelPanAndGainsThroughTheMasterScale) {
  MakeDriverOutputs(2, 0);
  gMasterVolumeScale = 2048;
  const struct {
    const char* what;
    bool on;
    uint32_t gain;
    int16_t volume;
    uint8_t pan;
    int32_t level;
  } cases[] = {
      {"unity, pan 96", true, kUnityGain, 127, 96, kUnityGain},
      {"a gain still 0 comes from the volume", true, 0, 100, 64, gFaderLawTable[100]},
      {"switched off plays at level 0", false, kUnityGain, 127, 30, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OutputChannel* output = GetOutputRecord(1);
    output->flags = c.on ? kOutputMadeByInit : 0;
    output->gain = c.gain;
    output->volume = c.volume;
    output->pan = c.pan;
    AudioChannelNode node{};
    InitChannelNodeForOutput(1, -1, &node);
    EXPECT_EQ(node.outputIndex, 1);
    EXPECT_EQ(node.level, c.level);
    EXPECT_EQ(node.pan, c.pan);
    EXPECT_EQ(node.outputPair, 1) << "the pair is the output's port";
    const StereoGains gains = LawGains(LawMasterScale(c.level, 2048), c.pan);
    EXPECT_EQ(node.leftGain, gains.left);
    EXPECT_EQ(node.rightGain, gains.right);
    EXPECT_EQ(gCurrentOutputIndex, 1);
    const OutputLevel read = ReadOutputLevel(&node);
    EXPECT_EQ(read.off, !c.on);
  }
  AudioChannelNode node{};
  InitChannelNodeForOutput(1, 3, &node);
  EXPECT_EQ(node.outputPair, 3) << "a given pair wins over the port";
}

}  // namespace

namespace {

TEST_F(EngineGraph, MatchingOutputScoresTypePortAndChannel) {
  MakeDriverOutputs(4, 0);
  // 0: MIDI port 3 channel 1; 1: the driver's pair 1; 2: the driver's pair
  // 2, channel 5; 3: not enabled.
  const struct {
    uint8_t type, port, channel, mask, flags;
  } outputs[] = {{kDeviceTypeMidiPort, 3, 1, 1, 0}, {kDeviceTypeWinAudio, 1, 0, 1, 0},
                 {kDeviceTypeWinAudio, 2, 5, 1, 0x04}, {kDeviceTypeWinAudio, 7, 7, 0, 0}};
  for (int32_t i = 0; i < 4; ++i) {
    OutputChannel* output = GetOutputRecord(i);
    output->slotType[0] = outputs[i].type;
    output->slotPort[0] = outputs[i].port;
    output->slotChannel[0] = outputs[i].channel;
    output->slotMask = outputs[i].mask;
    output->flags = outputs[i].flags;
  }
  const struct {
    const char* what;
    uint8_t type, port, channel;
    int32_t mask;
    bool exact;
    int16_t found;
  } cases[] = {
      {"same type, port and channel", kDeviceTypeWinAudio, 2, 5, 0, true, 2},
      {"same type and port", kDeviceTypeWinAudio, 1, 9, 0, false, 1},
      {"same type: the first of the best", kDeviceTypeWinAudio, 9, 9, 0, false, 1},
      {"a disabled output is never chosen", kDeviceTypeWinAudio, 7, 7, 0, false, 1},
      {"not exact enough", kDeviceTypeWinAudio, 1, 9, 0, true, -1},
      {"the mask bit passes an output over", kDeviceTypeWinAudio, 2, 5, 0x04, false, 1},
      {"MIDI matches MIDI", kDeviceTypeMidiPort, 3, 1, 0, true, 0},
      {"another driverless type scores 4 with the MIDI output", kDeviceTypeSoftSynth, 3, 0, 0, false, 0},
      {"type 11 matches nothing else", kDeviceTypeOff, 1, 0, 0, false, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindMatchingOutput(c.type, c.port, c.channel, c.mask, c.exact, false), c.found) << c.what;
}

}  // namespace

namespace {

// A row of the outputs table moved, inserted or removed: the playing nodes
// follow the rows they feed, as the tracks do.
TEST_F(EngineGraph, NodesFollowTheOutputRowsTheyFeed) {
  MakeDriverOutputs(3, 0);
  GiveTracksRegions(3);
  ASSERT_EQ(BuildTrackNodes(gCurrentSectionHandle), noErr);
  ASSERT_GE(gTrackNodeCount, 3);
  std::vector<int32_t> rows;
  for (int32_t i = 0; i < gTrackNodeCount; ++i) rows.push_back(gTrackNodes[i]->outputIndex);
  ASSERT_NE(rows[0], rows[1]) << "the nodes feed different rows";
  const auto expect = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int32_t i = 0; i < gTrackNodeCount; ++i) EXPECT_EQ(gTrackNodes[i]->outputIndex, rows[size_t(i)]) << i;
  };
  // Row 0 moved below row 2: it becomes 2, the rows after it move up one.
  RenumberOutputsForMove(0, 2);
  for (int32_t& row : rows) row = row == 0 ? 2 : row > 0 && row <= 2 ? row - 1 : row;
  expect("moved down");
  // Two rows inserted at 1: the rows from 1 on move down two, a node that
  // fed none takes the row named for it.
  RenumberOutputsForInsert(1, 2, 1);
  for (int32_t& row : rows) row = row < 0 ? 1 : row >= 1 ? row + 2 : row;
  expect("inserted");
}

TEST_F(EngineGraph, ASectionFreedUnderItsNodesIsForgotten) {
  MakeDriverOutputs(2, 0);
  GiveTracksRegions(2);
  ASSERT_EQ(BuildTrackNodes(gCurrentSectionHandle), noErr);
  gTrackNodes[1]->parentSection = gCurrentSectionHandle;
  gTrackNodes[1]->section = 0;
  ForgetSectionInAudioNodes(gCurrentSectionHandle);
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    EXPECT_EQ(gTrackNodes[i]->section, 0u) << i;
    EXPECT_EQ(gTrackNodes[i]->parentSection, 0u) << i;
  }
}

}  // namespace

namespace {

TEST_F(EngineGraph, ACallerThatSelectedATrackGetsItsNodeAlone) {
  MakeDriverOutputs(2, 0);
  GiveTracksRegions(2);
  gEngineRun.flags = 1;
  SetCurrentTrackIndex(3);
  ASSERT_EQ(BuildTrackNodes(gCurrentSectionHandle), noErr);
  ASSERT_EQ(gTrackNodeCount, 1);
  EXPECT_EQ(gTrackNodes[0]->trackIndex, 3);
  EXPECT_EQ(GetCurrentTrackIndex(), 3);
}

}  // namespace

namespace {

// A multi-output instrument as the plug-in host describes it: its output
// pairs, which of them are stereo, and where each pair is routed (device
// type 11: nowhere; a failing answer for a pair beyond the table).
struct FakeInstrument {
  int32_t pairs = 0;
  uint32_t stereoMask = 0;
  std::vector<uint8_t> routedPort;  // kDeviceTypeOff's value: not routed
};
FakeInstrument gFakeInstrument;
constexpr uint8_t kPinNotRouted = 0xFF;

class LinkedNodes : public EngineGraph {
 protected:
  void SetUp() override {
    EngineGraph::SetUp();
    savedHost_ = gPluginHost;
    gPluginHost.GetPluginOutputPairs = [](void* instance, uint32_t* stereoMask) {
      EXPECT_EQ(instance, kInstrument);
      *stereoMask = gFakeInstrument.stereoMask;
      return gFakeInstrument.pairs;
    };
    gPluginHost.GetPluginOutputRouting = [](void*, int32_t output, uint8_t* port, uint8_t* deviceType,
                                            uint8_t* third, bool) -> OSErr {
      if (output < 0 || size_t(output) >= gFakeInstrument.routedPort.size()) return kErrParam;
      const uint8_t routed = gFakeInstrument.routedPort[size_t(output)];
      *port = routed == kPinNotRouted ? 0 : routed;
      *deviceType = routed == kPinNotRouted ? kDeviceTypeOff : kDeviceTypeWinAudio;
      *third = 0;
      return noErr;
    };
    MakeDriverOutputs(4, 0);
    for (int32_t i = 0; i < 4; ++i) GetOutputRecord(i)->slotMask = 1;
    GiveTracksRegions(4);
    gEngineRun.flags = 1;
    SetCurrentTrackIndex(0);
    EXPECT_EQ(BuildTrackNodes(gCurrentSectionHandle), noErr);
    trackNode_ = gTrackNodes[0];
  }
  void TearDown() override {
    gPluginHost = savedHost_;
    gFakeInstrument = FakeInstrument{};
    EngineGraph::TearDown();
  }

  static inline PluginInstance* const kInstrument = reinterpret_cast<PluginInstance*>(uintptr_t(0x1000));
  PluginHostHooks savedHost_{};
  AudioChannelNode* trackNode_ = nullptr;
};

TEST_F(LinkedNodes, APinPairFindsTheOutputItIsRoutedTo) {
  gFakeInstrument = {3, 0, {2, kPinNotRouted}};
  EXPECT_EQ(FindChainPinOutput(kInstrument, 0), 2) << "routed to port 2: output 2 plays pair 2";
  EXPECT_EQ(FindChainPinOutput(kInstrument, 1), -1) << "routed nowhere";
  EXPECT_EQ(FindChainPinOutput(kInstrument, 2), -1) << "the host could not answer";
}

// Each case: the instrument's pairs, their stereo mask and routing; the
// pairs that get linked nodes (in link order) and the routed-pins mask.
struct LinkedCase {
  const char* name;
  FakeInstrument instrument;
  std::vector<int32_t> linkedPairs;
  uint32_t routedMask;
};

TEST_F(LinkedNodes, EveryPairAfterTheFirstUpToTheLastRoutedOneGetsANode) {
  const LinkedCase cases[] = {
      {"last two pairs not routed", {4, 0x1, {0, 1, kPinNotRouted, kPinNotRouted}}, {1}, 0x3},
      {"a gap before a routed pair", {4, 0x4, {0, kPinNotRouted, 2, kPinNotRouted}}, {1, 2}, 0x5},
      {"every pair routed", {4, 0xF, {0, 3, 2, 1}}, {1, 2, 3}, 0xF},
      {"a single pair", {1, 0x1, {0}}, {}, 0x1},
      {"the host cannot answer", {3, 0x7, {}}, {}, 0x0},
  };
  for (const LinkedCase& c : cases) {
    SCOPED_TRACE(c.name);
    gFakeInstrument = c.instrument;
    AudioChannelNode* head = driver_.nodeList;
    const int32_t countBefore = gTrackNodeCount;
    trackNode_->routedPinMask = 0;
    PinOutputMask(trackNode_, kInstrument);
    EXPECT_EQ(trackNode_->routedPinMask, c.routedMask);

    ASSERT_EQ(BuildLinkedNodes(trackNode_, &driver_, kInstrument, kEngineModePlay), noErr);
    EXPECT_EQ(gTrackNodeCount, countBefore + int32_t(c.linkedPairs.size()));
    // Pushed at the head in pair order: the driver's list now reads them
    // from the last pair down, then what stood there before.
    std::vector<AudioChannelNode*> list = DriverList();
    ASSERT_GT(list.size(), c.linkedPairs.size());
    EXPECT_EQ(list[c.linkedPairs.size()], head);
    for (size_t k = 0; k < c.linkedPairs.size(); ++k) {
      const int32_t pair = c.linkedPairs[k];
      SCOPED_TRACE(pair);
      AudioChannelNode* linked = trackNode_->linkedNodes[k];
      ASSERT_NE(linked, nullptr);
      EXPECT_EQ(list[c.linkedPairs.size() - 1 - k], linked);
      const uint8_t routed = c.instrument.routedPort[size_t(pair)];
      EXPECT_EQ(linked->finished.load(), routed == kPinNotRouted ? 1 : 0) << "a pair routed nowhere is finished";
      if (routed != kPinNotRouted) {
        EXPECT_EQ(linked->outputIndex, routed);
        EXPECT_EQ(linked->outputPair, routed);
      }
      EXPECT_EQ(linked->channels, (c.instrument.stereoMask >> pair & 1) != 0 ? 2 : 1);
      EXPECT_EQ(linked->trackIndex, trackNode_->trackIndex);
      EXPECT_EQ(linked->parentSection, trackNode_->section);
      EXPECT_EQ(linked->core, trackNode_->core);
      EXPECT_EQ(linked->driver, &driver_);
      EXPECT_EQ(linked->framesPerBlock, kGraphBlockFrames);
      EXPECT_EQ(linked->sampleRate, driver_.sampleRate);
      EXPECT_NE(linked->outputBuffers[0], nullptr);
      EXPECT_NE(linked->outputBuffers[1], nullptr);
    }
    EXPECT_EQ(trackNode_->linkedNodes[c.linkedPairs.size()], nullptr);
    for (AudioChannelNode*& link : trackNode_->linkedNodes) link = nullptr;
  }
}

TEST_F(LinkedNodes, AFullNodeTableEndsTheLinkedNodesWithItsStatus) {
  gFakeInstrument = {3, 0x7, {0, 1, 2}};
  constexpr OSErr kNodeTableFull = 116;
  gTrackNodeLimit = gTrackNodeCount + 1;
  EXPECT_EQ(BuildLinkedNodes(trackNode_, &driver_, kInstrument, kEngineModePlay), kNodeTableFull);
  EXPECT_NE(trackNode_->linkedNodes[0], nullptr) << "the pair that fitted keeps its node";
  EXPECT_EQ(trackNode_->linkedNodes[1], nullptr);
}

}  // namespace

namespace {

// Track 1 starts a subsection at bar 2 whose one track starts another at
// its own tick 385: each subsection's track gets a node right after the
// track that starts it, its ticks shifted to the run's by the start ticks
// of the subsections it sits in, and ends where its subsection ends, the
// inner one no later than the outer one.
TEST_F(EngineGraph, SubsectionTracksGetNodesAtTheirSubsectionsOffsets) {
  constexpr int32_t kOuterStart = 1537, kInnerStart = 385;
  MakeDriverOutputs(2, 0);
  GiveTracksRegions(2);
  const auto startSubsection = [this](int32_t startTick, auto&& fill) {
    ResizeSubsectionRefs(1);
    const int32_t track = GetCurrentTrackIndex();
    PushCurrentSection();
    GetSubsectionRef(0);
    ASSERT_EQ(CreateSubsection(true), noErr);
    const Handle section = gCurrentSectionHandle;
    SetCurrentTrackIndex(0);
    GiveTrackRegions(0, 1);
    fill(section);
    PopCurrentSection();
    SetCurrentTrackIndex(track);
    if (gCurrentTrack->eventList == 0) AttachList({});
    ASSERT_EQ(InsertSubsectionEvent(0, startTick, startTick + 384, 0), noErr);
  };
  Handle outer = 0, inner = 0;
  SetCurrentTrackIndex(1);
  startSubsection(kOuterStart, [&](Handle section) {
    outer = section;
    startSubsection(kInnerStart, [&](Handle nested) { inner = nested; });
  });
  ASSERT_NE(inner, 0u);

  ASSERT_EQ(BuildTrackNodes(gCurrentSectionHandle), noErr);
  ASSERT_EQ(gTrackNodeCount, kTracks + 2);
  const struct {
    Handle section;
    int16_t track;
    int32_t offset;
    int32_t endTick;
  } want[] = {{gCurrentSectionHandle, 0, 0, 0},
              {gCurrentSectionHandle, 1, 0, 0},
              {outer, 0, kOuterStart - 1, kOuterStart + 384},
              {inner, 0, kOuterStart - 1 + kInnerStart - 1, kOuterStart + 384},
              {gCurrentSectionHandle, 2, 0, 0}};
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gTrackNodes[i]->section, want[i].section);
    EXPECT_EQ(gTrackNodes[i]->trackIndex, want[i].track);
    EXPECT_EQ(gTrackNodes[i]->subsectionOffset, want[i].offset);
    EXPECT_EQ(gTrackNodes[i]->subsectionEndTick, want[i].endTick);
  }
}

}  // namespace
