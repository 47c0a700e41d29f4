// The fader stage, the automation walk and the mixing into destinations,
// busses and the master, on nodes built by hand. Expected samples come from
// the gain rules computed here: (gain x s) >> 15 for 16-bit engines, the
// gain over 32768 times the node's gain factor for float engines, and the
// pan law written out in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/graph/automation_playback.h"
#include "audio/graph/bus_mixing.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/fader_stage.h"
#include "audio/render/track_render.h"
#include "docs/automation_list.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/playback/transport.h"
#include "model/fader_law.h"
#include "model/menu_switches.h"
#include "platform/memory.h"
#include "plugins/plugin_instance.h"
#include "tests/plugins/fake_effect.h"

namespace {

// The pan law written out: right falls up to the centre, left above it.
StereoGains Law(int32_t level, int32_t pan) {
  if (pan <= 64) return {level, (pan * level + 32) / 64};
  return {int32_t(std::floor(double(level) * (127 - pan) / 63 + 0.5)), level};
}

// A node with its own two output halves of `frames` stereo frames, in the
// 16-bit or the float format.
struct TestNode {
  std::unique_ptr<AudioChannelNode> node = std::make_unique<AudioChannelNode>();
  std::vector<float> floats[2];
  std::vector<int16_t> ints[2];

  TestNode(int32_t frames, int32_t bits) {
    node->framesPerBlock = uint16_t(frames);
    node->sampleBits = int16_t(bits);
    node->channels = 2;
    node->stageFlags = kStageFader;
    node->leftGain = node->rightGain = kUnityGain;
    node->level = kUnityGain;
    node->pan = 64;
    node->rampFromLeft = node->rampFromRight = -1;
    node->gainFactor = 1.0f;
    node->levelFactor = 1.0f;
    for (int half = 0; half < 2; ++half) {
      if (bits > 16) {
        floats[half].assign(size_t(frames) * 2, 0.0f);
        node->outputBuffers[half] = floats[half].data();
      } else {
        ints[half].assign(size_t(frames) * 2, 0);
        node->outputBuffers[half] = ints[half].data();
      }
    }
  }
  AudioChannelNode* operator->() { return node.get(); }
  AudioChannelNode* get() { return node.get(); }
};

class FaderStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMasterVolumeScale.store(4096);
    savedAutomation_ = gSettingsBlock[kSettingAutomation];
    gSettingsBlock[kSettingAutomation] |= kAutomationPlaybackOn;
    for (auto& bus : gChannelNodes) bus = nullptr;
    gCycleOn = 0;
  }
  void TearDown() override {
    gSettingsBlock[kSettingAutomation] = savedAutomation_;
    for (auto& bus : gChannelNodes) bus = nullptr;
    for (Handle h : lists_) TbHandleDispose(h);
    gCycleOn = 0;
  }
  // A locked list of the events, with the terminator unless told otherwise.
  Handle MakeList(std::vector<AutomationEvent> events, bool terminator = true) {
    if (terminator) events.push_back(AutomationEvent{kAutomationEnd, 0.0f, 0, 0, 0, 0, 0});
    Handle list = 0;
    EXPECT_EQ(TbHandleFromBytes(events.data(), &list, int32_t(events.size() * sizeof(AutomationEvent))), 0);
    TbHandleLock(list);
    lists_.push_back(list);
    return list;
  }
  static AutomationEvent Level(uint32_t time, uint16_t volume) {
    return AutomationEvent{time, 0.0f, volume, 0, kAutomationVolume, 0, 0};
  }
  static AutomationEvent Pan(uint32_t time, uint16_t pan) {
    return AutomationEvent{time, 0.0f, 0, pan, kAutomationPan, 0, 0};
  }

 private:
  uint8_t savedAutomation_ = 0;
  std::vector<Handle> lists_;
};

TEST_F(FaderStageTest, SixteenBitGainsShiftArithmetically) {
  // Mono source: unity on both sides duplicates every sample exactly; a
  // half-gain right side shifts arithmetically, -3 to -2 and 3 to 1.
  const std::vector<int16_t> mono = {-3, 3, 0, 32767, -32768, 1, -1, 12345};
  const int32_t frames = int32_t(mono.size());
  const struct {
    int32_t left, right;
  } gains[] = {{0x8000, 0x8000}, {0x8000, 0x4000}, {0x2000, 0x7FFF}};
  for (const auto& g : gains) {
    TestNode node(frames, 16);
    node->leftGain = g.left;
    node->rightGain = g.right;
    FaderStage(node.get(), mono.data(), 1, true, 1);
    ASSERT_EQ(node->halfHasSignal[1], 1);
    for (int32_t f = 0; f < frames; ++f) {
      const bool copy = g.left == g.right && g.left >= 0x8000;
      const int32_t left = copy ? mono[f] : (g.left * mono[f]) >> 15;
      const int32_t right = copy ? mono[f] : (g.right * mono[f]) >> 15;
      EXPECT_EQ(node.ints[1][2 * f], left) << f;
      EXPECT_EQ(node.ints[1][2 * f + 1], right) << f;
    }
    if (g.right == 0x4000) {
      EXPECT_EQ(node.ints[1][1], -2);
      EXPECT_EQ(node.ints[1][3], 1);
    }
  }
}

TEST_F(FaderStageTest, FloatLevelRampRunsOverTheBlock) {
  // From a ramp-from gain of 0x4000 to 0x8000 over 4 frames.
  TestNode node(4, 32);
  node->rampFromLeft = node->rampFromRight = 0x4000;
  const std::vector<float> ones(8, 1.0f);
  FaderStage(node.get(), ones.data(), 0, true, 2);
  const float want[] = {0.5f, 0.625f, 0.75f, 0.875f};
  for (int f = 0; f < 4; ++f) {
    EXPECT_FLOAT_EQ(node.floats[0][2 * f], want[f]) << f;
    EXPECT_FLOAT_EQ(node.floats[0][2 * f + 1], want[f]) << f;
  }
  EXPECT_EQ(node->rampFromLeft, -1);
  EXPECT_EQ(node->rampFromRight, -1);
  EXPECT_EQ(node->fadeState, kFadeNone);
}

TEST_F(FaderStageTest, FloatGainsBringIntegerScaleToUnitScale) {
  // A 24-bit node: buffers on the integer scale, gain factor 2^-23.
  TestNode node(3, 24);
  node->gainFactor = std::ldexp(1.0f, -23);
  const StereoGains g = Law(0x8000, 96);
  node->leftGain = g.left;
  node->rightGain = g.right;
  const std::vector<float> source = {8388607.0f, -8388608.0f, 4194304.0f, 0.0f, -1.0f, 1.0f};
  FaderStage(node.get(), source.data(), 0, true, 2);
  for (int i = 0; i < 6; ++i) {
    const int32_t gain = (i % 2 == 0) ? g.left : g.right;
    EXPECT_FLOAT_EQ(node.floats[0][i], source[i] * float(gain) / 32768.0f * std::ldexp(1.0f, -23)) << i;
  }
  EXPECT_EQ(g.left, 16124);
}

TEST_F(FaderStageTest, AutomationTakesEffectAtItsExactFrame) {
  // Block of 64 frames from position 1000: a level event at 1000 (the
  // first frame), a pan event at 1037 and a level event at 1050.
  const int32_t frames = 64;
  for (int bits : {16, 32}) {
    TestNode node(frames, bits);
    node->playPosition = 1000;
    node->automationList = MakeList({Level(1000, 0x4000), Pan(1037, 0), Level(1050, 0x2000)});
    node->currentEvent = nullptr;
    std::vector<int16_t> ints(frames * 2, 1000);
    std::vector<float> floats(frames * 2, 1000.0f);
    if (bits == 16) FaderStage(node.get(), ints.data(), 0, true, 2);
    else FaderStage(node.get(), floats.data(), 0, true, 2);
    for (int32_t f = 0; f < frames; ++f) {
      const int32_t level = f < 50 ? 0x4000 : 0x2000;
      const StereoGains g = Law(level, f < 37 ? 64 : 0);
      const double left = bits == 16 ? double((g.left * 1000) >> 15) : node.floats[0][2 * f];
      const double right = bits == 16 ? double((g.right * 1000) >> 15) : node.floats[0][2 * f + 1];
      if (bits == 16) {
        ASSERT_EQ(node.ints[0][2 * f], left) << f;
        ASSERT_EQ(node.ints[0][2 * f + 1], right) << f;
      } else {
        // Gain factor 1: the float gain is the fixed-point gain / 32768.
        ASSERT_FLOAT_EQ(float(left), 1000.0f * float(g.left) / 32768.0f) << f;
        ASSERT_FLOAT_EQ(float(right), 1000.0f * float(g.right) / 32768.0f) << f;
      }
    }
    EXPECT_EQ(node->playPosition, 1000 + frames);
    EXPECT_EQ(node->level, 0x2000);
    EXPECT_EQ(node->pan, 0);
    EXPECT_EQ(node->levelChanged, 1);
    EXPECT_EQ(node->panChanged, 1);
    EXPECT_EQ(node->automationBusy.load(), 0);
  }
}

TEST_F(FaderStageTest, AutomationOffOrBusyListLeavesTheGains) {
  TestNode node(16, 16);
  node->automationList = MakeList({Level(4, 0x1000)});
  const std::vector<int16_t> source(32, 2000);
  gSettingsBlock[kSettingAutomation] &= uint8_t(~kAutomationPlaybackOn);
  FaderStage(node.get(), source.data(), 0, true, 2);
  EXPECT_EQ(node->level, 0x8000);
  EXPECT_EQ(node.ints[0][31], 2000);
  EXPECT_EQ(node->playPosition, 16);

  // A list being swapped is skipped for the block, never waited for.
  gSettingsBlock[kSettingAutomation] |= kAutomationPlaybackOn;
  node->playPosition = 0;
  node->currentEvent = nullptr;
  node->automationBusy.store(1);
  FaderStage(node.get(), source.data(), 0, true, 2);
  EXPECT_EQ(node->level, 0x8000);
  EXPECT_EQ(node->playPosition, 16);
  EXPECT_EQ(node->automationBusy.load(), 1);
}

TEST_F(FaderStageTest, StoredListsOutOfRuleAreWalkedSafely) {
  // A list without its terminator ends at its last record; a plug-in event
  // naming rack position 7 of an empty rack is skipped, and so is an event
  // of an unknown kind; the events after them still apply.
  const int32_t frames = 32;
  AutomationEvent plugin{3, 0.5f, 7, 0, kAutomationEffect, 0, 2};
  AutomationEvent unknown{4, 0.5f, 9, 9, 9, 0, 0};
  for (bool terminator : {false, true}) {
    for (bool rack : {false, true}) {
      TestNode node(frames, 16);
      NodeRack emptyRack{};
      if (rack) node->rack = &emptyRack;
      node->automationList = MakeList({plugin, unknown, Level(8, 0x4000), Level(20, 0x2000)}, terminator);
      std::vector<int16_t> source(frames * 2, 4000);
      FaderStage(node.get(), source.data(), 0, true, 2);
      EXPECT_EQ(node->level, 0x2000);
      EXPECT_EQ(node.ints[0][2 * 7], 4000);
      EXPECT_EQ(node.ints[0][2 * 8], (0x4000 * 4000) >> 15);
      EXPECT_EQ(node.ints[0][2 * 20], (0x2000 * 4000) >> 15);
      // The next block walks on from the end of the list.
      FaderStage(node.get(), source.data(), 0, true, 2);
      EXPECT_EQ(node->playPosition, 2 * frames);
      EXPECT_EQ(node.ints[0][0], (0x2000 * 4000) >> 15);
    }
  }
}

TEST_F(FaderStageTest, LoopEndSplitsTheBlockAndRestoresLoopStartAutomation) {
  // Loop 100..120 with the transport cycling; the block starts at 110.
  TestNode node(16, 16);
  node->playPosition = 110;
  node->loopStart = 100;
  node->loopEnd = 120;
  node->automationList = MakeList({Level(100, 0x4000), Level(112, 0x2000)});
  node->currentEvent = static_cast<AutomationEvent*>(TbHandleDeref(node->automationList)) + 1;
  node->level = 0x4000;
  node->leftGain = node->rightGain = 0x4000;
  gCycleOn = 1;
  const std::vector<int16_t> source(32, 8000);
  FaderStage(node.get(), source.data(), 0, true, 2);
  // Frames 0-1 at 0x4000 (110, 111), 2-9 at 0x2000 (112..119), then from
  // 100 again: the loop start's event sets 0x4000 for 100..105.
  for (int32_t f = 0; f < 16; ++f) {
    const int32_t gain = (f >= 2 && f < 10) ? 0x2000 : 0x4000;
    EXPECT_EQ(node.ints[0][2 * f], (gain * 8000) >> 15) << f;
  }
  EXPECT_EQ(node->playPosition, 106);
}

TEST_F(FaderStageTest, LatencyCountdownHoldsThePosition) {
  TestNode node(64, 16);
  node->playPosition = 500;
  node->latencyCountdown = 100;
  const std::vector<int16_t> source(128, 7);
  FaderStage(node.get(), source.data(), 0, true, 2);
  EXPECT_EQ(node->playPosition, 500);
  EXPECT_EQ(node->latencyCountdown, 36);
  FaderStage(node.get(), source.data(), 0, true, 2);
  EXPECT_EQ(node->playPosition, 528);
  EXPECT_EQ(node->latencyCountdown, 0);
}

TEST_F(FaderStageTest, FadeStatesShapeTheBlock) {
  // Fading back in after a relocation: the stage takes 9 and 10 on to 11,
  // and leaves 11 to the stream's next fill.
  const int32_t frames = 8;
  const std::vector<int16_t> source(frames * 2, 800);
  const struct {
    uint8_t state, next;
    bool signal;
  } cases[] = {{kFadeOutToEnd, kFadeEnded, true}, {kFadeIn1, kFadeSteady, true},  {kFadeIn2, kFadeSteady, true},
               {kFadeSteady, kFadeSteady, true},  {kFadeCut, kFadeEnded, false},
               {kFadeSilent1, kFadeSilent2, false}, {kFadeEnded, kFadeEnded, false}};
  for (const auto& c : cases) {
    TestNode node(frames, 16);
    node->fadeState = c.state;
    node->peakLeft.store(100);
    FaderStage(node.get(), source.data(), 0, true, 2);
    EXPECT_EQ(node->fadeState, c.next) << int(c.state);
    EXPECT_EQ(node->halfHasSignal[0] != 0, c.signal) << int(c.state);
    if (c.state == kFadeCut) EXPECT_EQ(node->peakLeft.load(), 0);
    if (c.state == kFadeOutToEnd) {
      for (int32_t k = 0; k < frames; ++k) EXPECT_EQ(node.ints[0][2 * k], 800 * (frames - 1 - k) / frames);
    }
    if (c.state == kFadeIn1) {
      for (int32_t k = 0; k < frames; ++k) EXPECT_EQ(node.ints[0][2 * k], 800 * k / frames);
    }
  }
}

TEST_F(FaderStageTest, SendsReachTheAuxBusAndTheMasterCarriesBoth) {
  // Track (float, 24-bit scale) -> output pair 0, post-fader send to aux 1
  // at level 0x4000 pan 0; aux 1 keeps its signal for the master, which
  // sums track and aux.
  const int32_t frames = 16;
  TestNode track(frames, 24), aux(frames, 24), master(frames, 24);
  track->gainFactor = std::ldexp(1.0f, -23);
  const StereoGains sendGains = Law(0x4000, 0);
  track->sends[0] = NodeSend{1, 0, 0, 0x4000, sendGains.left, sendGains.right};
  track->sends[1] = NodeSend{9, 0, 64, 0x8000, 0x8000, 0x8000};  // a bus that has no node
  track->sends[2] = NodeSend{200, 1, 64, 0x8000, 0x8000, 0x8000};  // past the table
  aux->busNumberPlus1 = 1;
  master->master = 1;
  master->busNumberPlus1 = kChannelNodeCount;
  gChannelNodes[0] = aux.get();
  gChannelNodes[kChannelNodeCount - 1] = master.get();
  track->next = aux.get();
  aux->next = master.get();

  std::vector<float> source(frames * 2);
  for (int32_t i = 0; i < frames * 2; ++i) source[i] = float((i * 7919) % 8000000 - 4000000);
  MixToOutputs(track.get(), source.data(), 0, true, 2);
  ASSERT_EQ(track->halfHasSignal[0], 1);
  ASSERT_EQ(aux->halfHasSignal[0], 1);
  ProcessBusNode(aux.get(), 0);
  ASSERT_EQ(aux->halfHasSignal[0], 1);
  MixMasterBus(master.get(), track.get(), 0);
  EXPECT_EQ(master->halfHasSignal[0], 1);
  EXPECT_EQ(track->halfHasSignal[0], 0);
  EXPECT_EQ(aux->halfHasSignal[0], 0);
  EXPECT_EQ(track->sentToMaster, 1);
  for (int32_t i = 0; i < frames * 2; ++i) {
    const float post = source[i] * std::ldexp(1.0f, -23);
    const float send = post * float(i % 2 == 0 ? sendGains.left : sendGains.right) / 32768.0f;
    EXPECT_FLOAT_EQ(aux.floats[0][i], send) << i;
    EXPECT_FLOAT_EQ(master.floats[0][i], post + send) << i;
  }
  EXPECT_GT(track->peakLeft.load(), 0);
}

TEST_F(FaderStageTest, BussesApplyTheirOwnFaderAndKeepTheirSignal) {
  // An output node and every aux bus (sending to itself or not) apply their
  // fader in place; a send of a bus to itself adds nothing. Each keeps its
  // block for the master or the device; the output node also feeds its
  // post-fader send.
  const int32_t frames = 4;
  TestNode aux2(frames, 32);
  aux2->busNumberPlus1 = 2;
  gChannelNodes[1] = aux2.get();
  const struct {
    bool output, selfSend;
  } cases[] = {{false, false}, {false, true}, {true, false}};
  for (const auto& c : cases) {
    TestNode bus(frames, 32);
    bus->busNumberPlus1 = c.output ? 0 : 1;
    bus->outputNumberPlus1 = c.output ? 1 : 0;
    bus->leftGain = 0x4000;
    bus->rightGain = 0x2000;
    if (c.selfSend) bus->sends[0] = NodeSend{1, 0, 64, 0x8000, 0x8000, 0x8000};
    if (c.output) bus->sends[0] = NodeSend{2, 0, 64, 0x8000, 0x8000, 0x8000};
    std::fill(bus.floats[1].begin(), bus.floats[1].end(), 0.5f);
    bus->halfHasSignal[1] = 1;
    aux2->halfHasSignal[1] = 0;
    ProcessBusNode(bus.get(), 1);
    EXPECT_EQ(bus->halfHasSignal[1], 1);
    EXPECT_FLOAT_EQ(bus.floats[1][0], 0.5f * 0x4000 / 32768.0f);
    EXPECT_FLOAT_EQ(bus.floats[1][1], 0.5f * 0x2000 / 32768.0f);
    EXPECT_EQ(aux2->halfHasSignal[1], c.output ? 1 : 0);
    if (c.output) EXPECT_FLOAT_EQ(aux2.floats[1][1], 0.125f);
    EXPECT_EQ(bus->playPosition, frames);
  }
}

TEST_F(FaderStageTest, DestinationTakesThePostFaderBlock) {
  // A track routed into an output node with effects: the output node gets
  // the track's post-fader block and the track no longer plays itself.
  const int32_t frames = 8;
  for (int bits : {16, 32}) {
    TestNode track(frames, bits), output(frames, bits);
    output->outputNumberPlus1 = 1;
    track->destination = output.get();
    track->leftGain = track->rightGain = 0x4000;
    std::vector<int16_t> ints(frames * 2, 1000);
    std::vector<float> floats(frames * 2, 1000.0f);
    if (bits == 16) MixToOutputs(track.get(), ints.data(), 0, true, 2);
    else MixToOutputs(track.get(), floats.data(), 0, true, 2);
    EXPECT_EQ(track->halfHasSignal[0], 0);
    EXPECT_EQ(output->halfHasSignal[0], 1);
    if (bits == 16) EXPECT_EQ(output.ints[0][5], 500);
    else EXPECT_FLOAT_EQ(output.floats[0][5], 500.0f);
  }
}

TEST_F(FaderStageTest, GroupMembersEachTakeTheirPartOfTheSource) {
  // A head with two linked members, the second finished: the first member
  // reads the source after the head's frames; the finished one reads none.
  const int32_t frames = 4;
  TestNode head(frames, 16), member(frames, 16), finished(frames, 16);
  member->parentSection = 1;
  finished->parentSection = 1;
  finished->finished.store(1);
  head->linkedNodes[0] = finished.get();
  head->linkedNodes[1] = member.get();
  std::vector<int16_t> source(frames * 2 * 2);
  for (size_t i = 0; i < source.size(); ++i) source[i] = int16_t(i + 1);
  MixToOutputs(member.get(), source.data(), 0, true, 2);  // a linked node does nothing itself
  EXPECT_EQ(member->halfHasSignal[0], 0);
  MixToOutputs(head.get(), source.data(), 0, true, 2);
  EXPECT_EQ(head.ints[0][0], 1);
  EXPECT_EQ(member.ints[0][0], frames * 2 + 1);
  EXPECT_EQ(finished->halfHasSignal[0], 0);
}

TEST_F(FaderStageTest, ConductorStateAtAPosition) {
  const Handle list = MakeList({Level(10, 0x1000), Pan(20, 30), {25, 0.0f, 0x3000, 0, kAutomationSendVolume, 0, 2},
                                {26, 0.0f, 0, 90, kAutomationSendPan, 0, 9}, Level(40, 0x2000)});
  int32_t level = 0x8000;
  int16_t pan = 64;
  int32_t sendLevels[8];
  int32_t sendPans[8];
  AutomationEvent* next = CollectConductorStateAt(30, &level, list, &pan, sendLevels, sendPans, nullptr);
  EXPECT_EQ(level, 0x1000);
  EXPECT_EQ(pan, 30);
  EXPECT_EQ(sendLevels[2], 0x3000);
  for (int i = 0; i < 8; ++i) {
    if (i != 2) EXPECT_EQ(sendLevels[i], -1);
    EXPECT_EQ(sendPans[i], -1);  // send slot 9 does not exist
  }
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->time, 40u);
}

TEST_F(FaderStageTest, SendAutomationChangesTheNamedSendOnly) {
  TestNode node(8, 16);
  node->sends[0] = NodeSend{3, 0, 64, 0x8000, 0x8000, 0x8000};
  AutomationEvent level{0, 0.0f, 0x2000, 0, kAutomationSendVolume, 0, 2};
  AutomationEvent missing{0, 0.0f, 0x1000, 0, kAutomationSendVolume, 0, 5};
  AutomationEvent pan{0, 0.0f, 0, 127, kAutomationSendPan, 0, 2};
  ApplyAutomationEvent(&missing, node.get(), 8);
  EXPECT_EQ(node->sends[0].level, 0x8000);
  ApplyAutomationEvent(&level, node.get(), 8);
  ApplyAutomationEvent(&pan, node.get(), 8);
  const StereoGains g = Law(0x2000, 127);
  EXPECT_EQ(node->sends[0].level, 0x2000);
  EXPECT_EQ(node->sends[0].pan, 127);
  EXPECT_EQ(node->sends[0].leftGain, g.left);
  EXPECT_EQ(node->sends[0].rightGain, g.right);
}

// A jump finds the automation again at the node's new place: forward, the
// events skipped over are in force; back before the first events, the
// output's own level, pan and send values come back.
TEST_F(FaderStageTest, ARelocationTakesTheStateInForceAtTheNewPlace) {
  TestNode node(8, 16);
  node->sends[0] = NodeSend{3, 0, 64, 0x8000, 0x8000, 0x8000};
  KeepOutputLevels(node.get(), 0x7000, 64);
  KeepOutputSends(node.get());
  node->automationList = MakeList({Level(10, 0x1000), Pan(20, 30), {25, 0.0f, 0x3000, 0, kAutomationSendVolume, 0, 2},
                                   {26, 0.0f, 0, 90, kAutomationSendPan, 0, 2}, Level(40, 0x2000)});
  const struct {
    int64_t position;
    int32_t level;
    int16_t pan;
    int32_t sendLevel;
    int16_t sendPan;
    uint32_t next;
  } cases[] = {{30, 0x1000, 30, 0x3000, 90, 40},
               {5, 0x7000, 64, 0x8000, 64, 10},
               {45, 0x2000, 30, 0x3000, 90, kAutomationEnd}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    node->playPosition = c.position;
    RelocateAutomation(node.get());
    EXPECT_EQ(node->level, c.level);
    EXPECT_EQ(node->pan, c.pan);
    const StereoGains gains = Law(c.level, c.pan);
    EXPECT_EQ(node->leftGain, gains.left);
    EXPECT_EQ(node->rightGain, gains.right);
    EXPECT_EQ(node->sends[0].level, c.sendLevel);
    EXPECT_EQ(node->sends[0].pan, c.sendPan);
    const StereoGains send = Law(c.sendLevel, c.sendPan);
    EXPECT_EQ(node->sends[0].leftGain, send.left);
    EXPECT_EQ(node->sends[0].rightGain, send.right);
    ASSERT_NE(node->currentEvent, nullptr);
    EXPECT_EQ(node->currentEvent->time, c.next);
  }
  // A swap of the list holds it: the relocation leaves it to the swap.
  node->automationBusy.store(1);
  node->playPosition = 5;
  RelocateAutomation(node.get());
  EXPECT_EQ(node->level, 0x2000);
  node->automationBusy.store(0);
}

// A jump applies every plug-in parameter's newest value up to the new
// place, once, the value set last applied last: an event switched off sets
// nothing, an event after the place waits for the walk, and a rack
// with more parameters automated than the engine's table of newest values
// holds (300 here) still gets each of them once.
TEST_F(FaderStageTest, ARelocationPutsBackEachPlugInParametersNewestValue) {
  struct SetValue {
    int32_t index;
    float value;
    bool operator==(const SetValue& o) const { return index == o.index && value == o.value; }
  };
  static std::vector<SetValue> set;
  set.clear();
  FakeEffect fake(2, 2);
  fake.effect->numParams = 400;
  fake.effect->setParameter = [](AEffect*, int32_t index, float value) { set.push_back({index, value}); };
  PluginInstance* instance = MakeInstance(fake, 48000.0f, 8);
  ASSERT_NE(instance, nullptr);
  NodeRack rack{};
  rack.chainHead = instance;
  TestNode node(8, 32);
  node->rack = &rack;
  const auto parameter = [](uint32_t time, uint16_t index, float value, uint8_t flags = 0) {
    AutomationEvent event{time, value, 0, 0, kAutomationEffect, flags, index};
    SetAutomationEffectPosition(&event, 0);
    return event;
  };
  constexpr int32_t kMany = 300;
  std::vector<AutomationEvent> events;
  for (int32_t p = 0; p < kMany; ++p) events.push_back(parameter(5, uint16_t(10 + p), float(p) / 1000.0f));
  for (const AutomationEvent& e : {parameter(10, 0, 0.1f), parameter(15, 1, 0.3f, kAutomationEventOff),
                                   parameter(20, 0, 0.2f), Level(25, 0x1000), parameter(30, 2, 0.6f),
                                   parameter(40, 0, 0.9f)}) {
    events.push_back(e);
  }
  node->automationList = MakeList(events);

  node->playPosition = 30;
  RelocateAutomation(node.get());
  std::vector<SetValue> want;
  for (int32_t p = 0; p < kMany; ++p) want.push_back({10 + p, float(p) / 1000.0f});
  want.push_back({0, 0.2f});
  want.push_back({2, 0.6f});
  EXPECT_EQ(set, want);
  ASSERT_NE(node->currentEvent, nullptr);
  EXPECT_EQ(node->currentEvent->time, 40u);
  EXPECT_EQ(node->level, 0x1000);

  set.clear();
  node->playPosition = 4;
  RelocateAutomation(node.get());
  EXPECT_TRUE(set.empty()) << "before every event the parameters keep their values";
  ReleasePluginInstance(instance);
}

// A level event moves the level unless the track's level is locked or its
// output is switched off (which plays at level 0 whatever the automation).
// The two meanings have bits of their own: a switched-off output is not a
// locked one, and the reverse.
TEST_F(FaderStageTest, LevelEventsFollowTheOutputSwitch) {
  const struct {
    uint32_t flags;
    bool follows;
  } cases[] = {{kStageFader, true}, {kStageFader | kStageOutputOff, false}};
  for (const auto& c : cases) {
    TestNode node(8, 16);
    node->stageFlags = c.flags;
    node->level = 0;
    AutomationEvent level{0, 0.0f, 0x2000, 0, kAutomationVolume, 0, 0};
    ApplyAutomationEvent(&level, node.get(), 8);
    EXPECT_EQ(node->level, c.follows ? 0x2000 : 0) << std::hex << c.flags;
  }
}

}  // namespace
