// Redraw requests that engine threads make while the service pass takes
// them: no request is lost, whichever side gets there first, and bits 0 and
// 1, which no window kind uses, are never taken.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/ui_hooks.h"

namespace {

TEST(WindowUpdates, RequestsFromAnotherThreadAreNeverLost) {
  gPendingWindowUpdates.store(0);
  constexpr int32_t kRequests = 20000;
  std::atomic<uint32_t> seen{0};
  std::atomic<bool> done{false};
  // Each request waits until the pass has taken it, so a request that a
  // pass cleared without taking would hang here instead of passing.
  std::thread engine([&] {
    for (int32_t i = 0; i < kRequests; ++i) {
      const int32_t kind = 2 + i % 30;
      RequestWindowUpdate(kind);
      while (!(seen.load() & (1u << kind))) std::this_thread::yield();
      seen.fetch_and(~(1u << kind));
    }
    done = true;
  });
  int32_t taken = 0;
  while (!done.load()) {
    const uint32_t bits = TakePendingWindowUpdates();
    if (bits != 0) {
      taken += __builtin_popcount(bits);
      seen.fetch_or(bits);
    } else {
      // Where both threads share one core, a pass that spun out its time
      // slice here held every request back a whole slice (80 CPU-s on one
      // core); beside a free core the yield returns at once and the two
      // sides still race.
      std::this_thread::yield();
    }
  }
  engine.join();
  EXPECT_EQ(taken, kRequests);
}

TEST(WindowUpdates, OnlyWindowKindsAreRequestedAndTaken) {
  gPendingWindowUpdates.store(0);
  for (int32_t kind : {-1, 0, 1, 32, 40}) RequestWindowUpdate(kind);
  EXPECT_EQ(gPendingWindowUpdates.load(), 0u);
  gPendingWindowUpdates.store(0x3);
  RequestWindowUpdate(5);
  RequestWindowUpdate(31);
  EXPECT_EQ(TakePendingWindowUpdates(), (1u << 5) | (1u << 31));
  EXPECT_EQ(gPendingWindowUpdates.load(), 0x3u) << "bits 0 and 1 stay as they were";
  EXPECT_EQ(TakePendingWindowUpdates(), 0u);
}

}  // namespace
