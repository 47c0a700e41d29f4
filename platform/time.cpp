// Every clock of the program, counted from process start on CLOCK_MONOTONIC,
// or from 0 on the virtual clock that tests advance by hand. A sleep on the
// virtual clock waits (on a condition variable) until the virtual time has
// reached its deadline, so a test decides exactly when a sleeper wakes.
#include "platform/time.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "platform/layer.h"

namespace {

uint64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

// Taken on first use, which the initialiser below makes the program's load.
uint64_t ProcessStart() {
  static const uint64_t start = MonotonicMicroseconds();
  return start;
}
const uint64_t gProcessStartTaken = ProcessStart();

// The virtual clock; gVirtualNow, gVirtualActive and gVirtualSleepers change
// under gVirtualLock.
std::mutex gVirtualLock;
std::condition_variable gVirtualAdvanced;
bool gVirtualActive = false;
uint64_t gVirtualNow = 0;
uint32_t gVirtualSleepers = 0;
uint64_t gVirtualSleepsBegun = 0;
// Copies of gVirtualActive and gVirtualNow for readers that take no lock;
// written under gVirtualLock with the originals.
std::atomic<bool> gVirtualActiveCopy{false};
std::atomic<uint64_t> gVirtualNowCopy{0};

void RealSleepMicroseconds(uint64_t microseconds) {
  uint64_t deadline = MonotonicMicroseconds() + microseconds;
  timespec until{};
  until.tv_sec = time_t(deadline / 1000000u);
  until.tv_nsec = long(deadline % 1000000u) * 1000;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// Sleeps on whichever clock is in force. A sleeper on the virtual clock also
// wakes when the test switches the virtual clock off.
void SleepMicroseconds(uint64_t microseconds) {
  {
    std::unique_lock<std::mutex> lock(gVirtualLock);
    if (gVirtualActive) {
      uint64_t deadline = gVirtualNow + microseconds;
      ++gVirtualSleepers;
      ++gVirtualSleepsBegun;
      gVirtualAdvanced.wait(lock, [deadline] { return !gVirtualActive || gVirtualNow >= deadline; });
      --gVirtualSleepers;
      return;
    }
  }
  RealSleepMicroseconds(microseconds);
}

uint64_t TicksFromMicroseconds(uint64_t microseconds) { return microseconds * 60u / 1000000u; }

}  // namespace

uint64_t TimeMicroseconds() {
  {
    std::lock_guard<std::mutex> guard(gVirtualLock);
    if (gVirtualActive) return gVirtualNow;
  }
  return MonotonicMicroseconds() - ProcessStart();
}

uint64_t TimeRealMicroseconds() { return MonotonicMicroseconds(); }

uint64_t TimePerformanceNanoseconds() {
  if (gVirtualActiveCopy.load(std::memory_order_acquire)) return gVirtualNowCopy.load(std::memory_order_acquire) * 1000u;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

uint32_t TimeMilliseconds() { return uint32_t(TimeMicroseconds() / 1000u); }

void TimeSleepMilliseconds(uint32_t ms) { SleepMicroseconds(uint64_t(ms) * 1000u); }

uint32_t TbTicks() {
  if (!TbLayerStarted()) return 0;
  return uint32_t(TicksFromMicroseconds(TimeMicroseconds()));
}

// Waits until the tick counter has moved on by `ticks` and reports the tick
// at which the wait ended.
void TbDelayTicks(uint32_t ticks, uint32_t* endTicks) {
  if (!TbLayerStarted()) {
    if (endTicks != nullptr) *endTicks = 0;
    return;
  }
  uint64_t start = TimeMicroseconds();
  uint64_t target = TicksFromMicroseconds(start) + ticks;
  // The first microsecond at which TbTicks reads `target`.
  uint64_t due = (target * 1000000u + 59u) / 60u;
  if (due > start) SleepMicroseconds(due - start);
  if (endTicks != nullptr) *endTicks = TbTicks();
}

void TimeUseVirtualClock(bool on) {
  std::lock_guard<std::mutex> guard(gVirtualLock);
  gVirtualActive = on;
  gVirtualNow = 0;
  gVirtualNowCopy.store(0, std::memory_order_release);
  gVirtualActiveCopy.store(on, std::memory_order_release);
  gVirtualAdvanced.notify_all();
}

bool TimeVirtualClockActive() {
  std::lock_guard<std::mutex> guard(gVirtualLock);
  return gVirtualActive;
}

uint32_t TimeVirtualSleepers() {
  std::lock_guard<std::mutex> guard(gVirtualLock);
  return gVirtualSleepers;
}

uint64_t TimeVirtualSleepsBegun() {
  std::lock_guard<std::mutex> guard(gVirtualLock);
  return gVirtualSleepsBegun;
}

void TimeAdvanceVirtual(uint64_t microseconds) {
  std::lock_guard<std::mutex> guard(gVirtualLock);
  gVirtualNow += microseconds;
  gVirtualNowCopy.store(gVirtualNow, std::memory_order_release);
  gVirtualAdvanced.notify_all();
}
