// Several mixing cores adding into one bus at once: the bus's spin flag
// serialises them, so the bus ends with the exact sum and one first writer.
// A live re-sync waits for a node's stream lock the same way.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/graph/stereo_mix.h"
#include "platform/time.h"

namespace {

TEST(BusMixingAcrossCores, CoresAddingIntoOneBusLoseNoContribution) {
  constexpr int32_t kCores = 4, kBlocks = 200, kFrames = 64;
  NodeMixGuard bus;
  std::vector<float> floatBus(2 * kFrames);
  std::vector<int16_t> intBus(2 * kFrames);
  uint8_t floatHas = 0, intHas = 0;
  std::vector<std::thread> cores;
  for (int32_t core = 0; core < kCores; ++core) {
    cores.emplace_back([&, core] {
      // Core c adds c + 1 on the left and 2 (c + 1) on the right, every block.
      const std::vector<float> f(2 * kFrames, float(core + 1));
      std::vector<int16_t> mono(kFrames, int16_t(core + 1));
      for (int32_t b = 0; b < kBlocks; ++b) {
        MixStereo(f.data(), floatBus.data(), kFrames, &floatHas, 1.0f, 2.0f, 2, &bus);
        MixStereo(mono.data(), intBus.data(), kFrames, &intHas, 0x8000, 0x8000, 1, &bus);
      }
    });
  }
  for (std::thread& t : cores) t.join();
  const int32_t perSide = kBlocks * kCores * (kCores + 1) / 2;
  for (int32_t f = 0; f < kFrames; ++f) {
    EXPECT_EQ(floatBus[size_t(2 * f)], float(perSide));
    EXPECT_EQ(floatBus[size_t(2 * f + 1)], float(2 * perSide));
    EXPECT_EQ(intBus[size_t(2 * f)], perSide);
    EXPECT_EQ(intBus[size_t(2 * f + 1)], perSide);
  }
  EXPECT_EQ(bus.spin.load(), 0);
}

TEST(NodeStreamLock, AReSyncWaitsForTheHolderThenClearsPendingServices) {
  auto node = std::make_unique<AudioChannelNode>();
  ClearChannelNode(node.get());
  node->pendingServices.store(3);
  EXPECT_TRUE(WaitNodeStreamLock(node.get()));
  EXPECT_EQ(node->pendingServices.load(), 0);
  EXPECT_EQ(node->streamSpin.load(), 0);

  // A holder on another thread: the wait ends only after its release, and
  // sees everything the holder wrote under the lock.
  node->streamSpin.store(1);
  node->pendingServices.store(2);
  std::atomic<bool> waiting{false};
  int32_t writtenUnderLock = 0;
  std::thread holder([&] {
    while (!waiting.load()) std::this_thread::yield();
    writtenUnderLock = 7;
    node->streamSpin.store(0, std::memory_order_release);
  });
  waiting.store(true);
  EXPECT_TRUE(WaitNodeStreamLock(node.get()));
  EXPECT_EQ(writtenUnderLock, 7);
  EXPECT_EQ(node->pendingServices.load(), 0);
  EXPECT_EQ(node->streamSpin.load(), 0);
  holder.join();
}

// A holder that never lets go: the wait ends after its bound (on the
// virtual clock) and leaves the pending services alone.
TEST(NodeStreamLock, AHolderThatNeverLetsGoEndsTheWait) {
  auto node = std::make_unique<AudioChannelNode>();
  ClearChannelNode(node.get());
  node->streamSpin.store(1);
  node->pendingServices.store(2);
  TimeUseVirtualClock(true);
  std::atomic<bool> done{false};
  bool taken = true;
  std::thread waiter([&] {
    taken = WaitNodeStreamLock(node.get());
    done.store(true);
  });
  uint64_t advanced = 0;
  for (; !done.load() && advanced < 10000000; advanced += 1000) {
    TimeAdvanceVirtual(1000);
    std::this_thread::yield();
  }
  waiter.join();
  TimeUseVirtualClock(false);
  EXPECT_FALSE(taken);
  EXPECT_GE(advanced, uint64_t(kStreamLockWaitTicks) * 1000000 / 60 - 20000) << "ended before its bound";
  EXPECT_EQ(node->pendingServices.load(), 2);
  EXPECT_EQ(node->streamSpin.load(), 1) << "the holder's flag stays";
}

}  // namespace
