// The wake table of the playing section. Written by the user-interface
// thread under the engine lock; read and updated by the clock thread under
// the same lock.
#include "midi/clock/track_wakes.h"

#include <atomic>
#include <memory>
#include <new>

#include "core/engine_lock.h"

namespace {

struct WakeTable {
  const Section* section = nullptr;
  int32_t count = 0;
  std::unique_ptr<TrackWake[]> wakes;
};
WakeTable gWakeTable;
std::atomic<uint32_t> gWakesForgotten{0};
uint32_t gWakesForgottenSeen = 0;  // clock thread

}  // namespace

void PrepareTrackWakes(const Section* section) {
  const int32_t count = section != nullptr ? section->trackCount : 0;
  std::unique_ptr<TrackWake[]> wakes(count > 0 ? new (std::nothrow) TrackWake[size_t(count)]() : nullptr);
  const bool locked = AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, kSpinNoLimit) == 0;
  gWakeTable.section = wakes != nullptr ? section : nullptr;
  gWakeTable.count = wakes != nullptr ? count : 0;
  gWakeTable.wakes.swap(wakes);
  if (locked) ReleaseSpinLock(&gEngineLock);
  // The table given up goes here, after the lock.
}

TrackWake* TrackWakesOf(const Section* section, int32_t* count) {
  *count = section == gWakeTable.section ? gWakeTable.count : 0;
  return *count > 0 ? gWakeTable.wakes.get() : nullptr;
}

void RefreshTrackWakes() {
  const uint32_t forgotten = gWakesForgotten.load(std::memory_order_acquire);
  if (forgotten == gWakesForgottenSeen) return;
  gWakesForgottenSeen = forgotten;
  for (int32_t i = 0; i < gWakeTable.count; ++i) {
    gWakeTable.wakes[size_t(i)].tick = 0;
    gWakeTable.wakes[size_t(i)].list = 0;
  }
}

void ForgetTrackWakes() { gWakesForgotten.fetch_add(1, std::memory_order_acq_rel); }
