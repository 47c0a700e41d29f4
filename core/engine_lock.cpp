// The engine lock word and the bounded spin that takes it from the
// user-interface thread. The timer thread only ever tries once per step, so
// a waiter yields between tries instead of sleeping on a clock.
#include "core/engine_lock.h"

#include <chrono>
#include <thread>

std::atomic<int32_t> gEngineLock{0};

namespace {

// Set by the thread whose acquire of the engine lock succeeded, cleared by
// its release.
thread_local bool tHoldsEngineLock = false;

}  // namespace

bool TryAcquireSpinLock(std::atomic<int32_t>* lock, int32_t owner) {
  int32_t expected = 0;
  if (!lock->compare_exchange_strong(expected, owner, std::memory_order_acquire)) return false;
  if (lock == &gEngineLock) tHoldsEngineLock = true;
  return true;
}

int32_t AcquireSpinLock(std::atomic<int32_t>* lock, int32_t owner, int32_t limit) {
  if (TryAcquireSpinLock(lock, owner)) return 0;
  const int32_t series = limit > 0 ? limit - 1 : 999;
  for (;;) {
    for (int32_t i = 0; i < series; ++i) {
      std::this_thread::yield();
      if (TryAcquireSpinLock(lock, owner)) return 0;
    }
    if (limit > 0) return -1;
    // Between series a waiter without a limit gives the holder a longer
    // chance to run; it never gives up.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ReleaseSpinLock(std::atomic<int32_t>* lock) {
  if (lock == &gEngineLock) tHoldsEngineLock = false;
  if (lock->load(std::memory_order_relaxed) != 0) lock->store(0, std::memory_order_release);
}

bool EngineLockHeldHere() { return tHoldsEngineLock; }
