// The user-interface thread replaces a node's automation list while a
// rendering thread runs the node's fader stage block after block. The
// busy flag is the only lock: the renderer never waits (a list being
// swapped is skipped for its block), the swapper spins until the block
// lets go, and the renderer follows every new list. An edited list handed
// to a node at another rate than its driver's plays scaled.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "audio/devices/driver_record.h"
#include "audio/engine_start.h"
#include "audio/graph/automation_playback.h"
#include "audio/graph/bus_mixing.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/fader_stage.h"
#include "audio/streams/region_stream.h"
#include "audio/streams/stream_positions.h"
#include "docs/automation_list.h"
#include "midi/clock/tick_scheduler.h"
#include "model/audio_records.h"
#include "model/fader_law.h"
#include "model/menu_switches.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kFrames = 64;
constexpr int32_t kLists = 40;
constexpr int32_t kEventSpacing = 16;
constexpr int32_t kEventsPerList = 4096;  // 65,536 frames of level events

// Level events every kEventSpacing frames, all at `level`.
Handle LevelList(uint16_t level) {
  std::vector<AutomationEvent> events;
  for (int32_t i = 0; i < kEventsPerList; ++i) {
    events.push_back(AutomationEvent{uint32_t(i * kEventSpacing), 0.0f, level, 0, kAutomationVolume, 0, 0});
  }
  events.push_back(AutomationEvent{kAutomationEnd, 0.0f, 0, 0, 0, 0, 0});
  Handle list = 0;
  EXPECT_EQ(TbHandleFromBytes(events.data(), &list, int32_t(events.size() * sizeof(AutomationEvent))), 0);
  TbHandleLock(list);
  return list;
}

TEST(AutomationSwap, TheRendererFollowsEveryNewListWithoutWaiting) {
  gMasterVolumeScale.store(4096);
  const uint8_t savedSwitch = gSettingsBlock[kSettingAutomation];
  __atomic_store_n(&gSettingsBlock[kSettingAutomation], uint8_t(savedSwitch | kAutomationPlaybackOn), __ATOMIC_RELAXED);
  auto node = std::make_unique<AudioChannelNode>();
  std::vector<float> out(2 * kFrames);
  node->framesPerBlock = kFrames;
  node->sampleBits = 32;
  node->channels = 2;
  node->stageFlags = kStageFader;
  node->gainFactor = 1.0f;
  node->level = kUnityGain;
  node->pan = 64;
  node->leftGain = node->rightGain = kUnityGain;
  node->rampFromLeft = node->rampFromRight = -1;
  node->outputBuffers[0] = node->outputBuffers[1] = out.data();
  node->automationList = LevelList(1);

  std::atomic<bool> stop{false};
  std::atomic<int32_t> seenLevel{0};
  std::atomic<int64_t> blocks{0};
  std::thread renderer([&] {
    const std::vector<float> source(2 * kFrames, 1.0f);
    for (int32_t half = 0; !stop.load(); half ^= 1) {
      // Back to the start before the lists run out of events (the position
      // is the renderer's own; the event is found again at the next swap).
      if (node->playPosition >= (kEventsPerList - 8) * kEventSpacing) node->playPosition = 0;
      FaderStage(node.get(), source.data(), half, true, 2);
      seenLevel.store(node->level);
      blocks.fetch_add(1);
      // A device leaves the node alone between its blocks; a loop with no
      // gap would hold the flag nearly all the time and starve the
      // swapper's bounded wait on a loaded machine.
      std::this_thread::yield();
    }
  });

  std::vector<Handle> retired;
  for (int32_t i = 2; i <= kLists; ++i) {
    const Handle next = LevelList(uint16_t(i));
    const Handle old = node->automationList;
    ASSERT_TRUE(SwapAutomationList(node.get(), next));
    retired.push_back(old);
    // The next event of the new list is due within kEventSpacing frames.
    const int64_t after = blocks.load();
    while (seenLevel.load() != i || blocks.load() < after + 2) std::this_thread::yield();
  }
  stop.store(true);
  renderer.join();
  EXPECT_EQ(node->level, kLists);
  EXPECT_EQ(node->automationBusy.load(), 0);
  EXPECT_EQ(node->currentEvent->volume, kLists);
  for (Handle h : retired) TbHandleDispose(h);
  TbHandleDispose(node->automationList);
  __atomic_store_n(&gSettingsBlock[kSettingAutomation], savedSwitch, __ATOMIC_RELAXED);
}

// An edited list handed to a playing node whose rate differs from its
// driver's: the node plays it scaled to the driver's rate, as its start
// gave it the list, from the first event at or after its position; the
// owner's list stays as stored, and each hand-over frees the copy before.
TEST(AutomationSwap, AnEditedListReachesANodeAtAnotherRateScaled) {
  struct Case {
    float listRate, driverRate;
  } const cases[] = {{44100.0f, 48000.0f}, {48000.0f, 48000.0f}, {96000.0f, 44100.0f}};
  for (const Case& c : cases) {
    AudioDriverOps driver{};
    driver.sampleRate = c.driverRate;
    auto node = std::make_unique<AudioChannelNode>();
    node->driver = &driver;
    node->rate = c.listRate;
    node->playPosition = 40000;
    AudioChannelData data{};
    data.sampleRate = c.listRate;
    SetChannelDataNode(&data, node.get());
    const std::vector<uint32_t> times = {0, 44100, 88200};
    for (int32_t edit = 0; edit < 2; ++edit) {
      std::vector<AutomationEvent> events;
      for (uint32_t t : times) {
        events.push_back(AutomationEvent{t + uint32_t(edit), 0.0f, uint16_t(100 + edit), 0, kAutomationVolume, 0, 0});
      }
      events.push_back(AutomationEvent{kAutomationEnd, 0.0f, 0, 0, 0, 0, 0});
      Handle list = 0;
      ASSERT_EQ(TbHandleFromBytes(events.data(), &list, int32_t(events.size() * sizeof(AutomationEvent))), 0);
      const Handle old = data.automation;
      data.automation = list;
      ASSERT_TRUE(ResyncNodeAutomation(&data));
      if (old != 0) TbHandleDispose(old);
      const auto* played = static_cast<const AutomationEvent*>(TbHandleDeref(node->automationList));
      const auto* stored = static_cast<const AutomationEvent*>(TbHandleDeref(list));
      size_t next = times.size();
      for (size_t i = 0; i < times.size(); ++i) {
        const uint32_t scaled = uint32_t(std::floor(double(times[i] + edit) * c.driverRate / c.listRate));
        EXPECT_EQ(played[i].time, scaled) << c.listRate << " to " << c.driverRate;
        EXPECT_EQ(stored[i].time, times[i] + uint32_t(edit));
        if (next == times.size() && scaled >= 40000) next = i;
      }
      // The walk of the next block finds the first event at or after the
      // node's position.
      AutomationWalk walk;
      BeginAutomationWalk(&walk, node.get());
      EXPECT_EQ(walk.event, played + next);
      EndAutomationWalk(&walk);
      EXPECT_EQ(node->automationList == list, c.listRate == c.driverRate);
    }
    ReleaseAutomationCopy(node.get());
    TbHandleDispose(data.automation);
  }
}

}  // namespace
