// The user-interface thread replaces a node's automation list while a
// rendering thread runs the node's fader stage block after block. The
// busy flag is the only lock: the renderer never waits (a list being
// swapped is skipped for its block), the swapper spins until the block
// lets go, and the renderer follows every new list.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audio/graph/bus_mixing.h"
#include "audio/graph/channel_node.h"
#include "audio/graph/fader_stage.h"
#include "docs/automation_list.h"
#include "midi/clock/tick_scheduler.h"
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
    }
  });

  std::vector<Handle> retired;
  for (int32_t i = 2; i <= kLists; ++i) {
    const Handle next = LevelList(uint16_t(i));
    int32_t free = 0;
    while (!node->automationBusy.compare_exchange_weak(free, 1, std::memory_order_acquire)) free = 0;
    retired.push_back(node->automationList);
    node->automationList = next;
    node->currentEvent = nullptr;  // the renderer finds its place again
    node->automationBusy.store(0, std::memory_order_release);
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

}  // namespace
