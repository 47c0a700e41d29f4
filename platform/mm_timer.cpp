// Periodic timers on clock threads. Each thread sleeps to absolute deadlines
// on CLOCK_MONOTONIC, one period apart, so a late wake-up shortens the next
// sleep instead of shifting every later period, and a long stall shifts
// nothing either: its periods are handed to the next callback as a count. The invariant that matters
// most: once timeKillEvent returns, the timer's callback is not running and
// never runs again. A parked thread sleeps on its owner's word with a futex,
// so neither the sleeper nor the waker ever takes a lock.
#include "platform/mm_timer.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/layer.h"
#include "platform/threads.h"

namespace {

constexpr uint32_t kPeriodMin = 1;
constexpr uint32_t kPeriodMax = 1000000;
// After a stall longer than this many periods (a loaded machine, a
// suspended process, a debugger) the missed periods are not fired back to
// back: the schedule moves past them in one step, keeping its phase, and
// the next callback learns how many it stands for (MmTimerSkippedPeriods).
constexpr int64_t kMaxLatePeriods = 100;

struct TimerSlot {
  uint32_t id = 0;
  uint32_t period = 0;
  TimerCallback callback = nullptr;
  uintptr_t user = 0;
  bool manual = false;
  std::atomic<bool> stop{false};
  std::atomic<bool> realTime{false};
  // Set once `thread` holds the clock thread; the thread waits for it, since
  // a kill from its own callback detaches it.
  std::atomic<bool> started{false};
  std::thread thread;
  // Held while a manual callback runs, so that a kill from another thread
  // waits for it; runner names the thread inside a callback.
  std::mutex running;
  std::atomic<std::thread::id> runner{};
  // The word the timer parks on once its callback returns; null while it
  // runs its periods. Stays set while the thread sleeps, so that a kill
  // finds the word to wake it by.
  std::atomic<std::atomic<uint32_t>*> parkWord{nullptr};
  // The periods the next callback stands for besides its own (the timer's
  // own thread, or the stepping thread in manual mode).
  uint32_t skipped = 0;
  // The word a sleep through periods may be cut short on (MmTimerCutSleep);
  // null while the timer does not sleep on one.
  std::atomic<std::atomic<uint32_t>*> cutWord{nullptr};
  // The periods since the last callback, as the running one reads them; the
  // periods the running callback asks to sleep through; in manual mode, the
  // periods still to sleep through before the next callback.
  uint32_t elapsed = 1;
  uint32_t sleepPeriods = 1;
  uint32_t sleepLeft = 0;
};

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "a futex sleeps on the word itself");

std::mutex gTimersLock;
std::vector<std::shared_ptr<TimerSlot>> gTimers;
uint32_t gNextId = 1;
std::atomic<bool> gManual{false};
std::atomic<bool> gAvailable{true};
// The timer whose callback runs on this thread, for a park asked from inside.
thread_local TimerSlot* tRunningSlot = nullptr;

bool DeviceUsable() { return TbLayerStarted() && gAvailable.load(); }

int64_t ToNanos(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

timespec FromNanos(int64_t n) {
  timespec t{};
  t.tv_sec = time_t(n / 1000000000);
  t.tv_nsec = long(n % 1000000000);
  return t;
}

// Ends a sleep on its word, cut short or run out: the word reads awake.
void EndCutSleep(TimerSlot* slot) {
  if (std::atomic<uint32_t>* word = slot->cutWord.exchange(nullptr)) word->store(kTimerAwake);
}

void RunCallback(TimerSlot* slot) {
  slot->runner.store(std::this_thread::get_id());
  tRunningSlot = slot;
  EndCutSleep(slot);
  slot->callback(slot->id, 0, slot->user, 0, 0);
  slot->skipped = 0;
  // A timer that parks starts its periods afresh when woken.
  slot->elapsed = slot->parkWord.load() != nullptr ? 1 : slot->sleepPeriods;
  if (slot->elapsed == 1) EndCutSleep(slot);
  slot->sleepPeriods = 1;
  slot->sleepLeft = slot->elapsed - 1;
  tRunningSlot = nullptr;
  slot->runner.store(std::thread::id());
}

uint32_t* FutexWord(std::atomic<uint32_t>* word) { return reinterpret_cast<uint32_t*>(word); }

// Whether the timer parked; a parked manual timer stays so until woken.
bool StaysParked(TimerSlot* slot) {
  std::atomic<uint32_t>* word = slot->parkWord.load();
  if (word == nullptr) return false;
  if (word->load() == kTimerParked) return true;
  slot->parkWord.store(nullptr);
  return false;
}

// Sleeps while the timer is parked and not being killed. True when it had
// parked: its periods then start afresh.
bool SleepWhileParked(TimerSlot* slot) {
  std::atomic<uint32_t>* word = slot->parkWord.load();
  if (word == nullptr) return false;
  while (word->load() == kTimerParked && !slot->stop.load()) {
    syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_PRIVATE, kTimerParked, nullptr, nullptr, 0);
  }
  slot->parkWord.store(nullptr);
  return true;
}

// Sleeps on the word until the deadline or a cut; true when the deadline
// was slept to. When cut, the deadline becomes the first period of the
// schedule after the cut (`last` is the last callback's deadline) and the
// elapsed count says so.
bool SleepUntilDeadlineOrCut(TimerSlot* slot, int64_t last, int64_t* next) {
  std::atomic<uint32_t>* word = slot->cutWord.load();
  if (word == nullptr) return false;
  const timespec deadline = FromNanos(*next);
  while (word->load() == kTimerSleeping && !slot->stop.load()) {
    // Absolute on CLOCK_MONOTONIC, as the schedule itself.
    const long r = syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_BITSET_PRIVATE, kTimerSleeping, &deadline, nullptr,
                           FUTEX_BITSET_MATCH_ANY);
    if (r != 0 && errno == ETIMEDOUT) return true;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t period = int64_t(slot->period) * 1000000;
  if (ToNanos(now) >= *next) return true;
  const int64_t periods = std::max<int64_t>(1, (ToNanos(now) - last + period - 1) / period);
  if (periods >= slot->elapsed) return false;
  *next = last + periods * period;
  slot->elapsed = uint32_t(periods);
  return false;
}

void ClockThread(std::shared_ptr<TimerSlot> slot) {
  while (!slot->started.load(std::memory_order_acquire)) std::this_thread::yield();
  pthread_setname_np(pthread_self(), "mm timer");
  slot->realTime.store(ThreadRequestRealTime());
  ThreadMarkRealTimeWork();
  const int64_t period = int64_t(slot->period) * 1000000;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  int64_t next = ToNanos(now);
  for (;;) {
    const int64_t last = next;
    next += period * slot->elapsed;
    if (!SleepUntilDeadlineOrCut(slot.get(), last, &next)) {
      const timespec deadline = FromNanos(next);
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
      }
    }
    if (slot->stop.load()) break;
    RunCallback(slot.get());
    if (slot->stop.load()) break;
    const bool parked = SleepWhileParked(slot.get());
    if (slot->stop.load()) break;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (parked) {
      next = ToNanos(now);
    } else if (ToNanos(now) - next > kMaxLatePeriods * period) {
      const int64_t missed = (ToNanos(now) - next) / period;
      next += missed * period;
      slot->skipped = uint32_t(std::min<int64_t>(missed, UINT32_MAX));
    }
  }
}

std::shared_ptr<TimerSlot> TakeTimer(uint32_t id) {
  std::lock_guard<std::mutex> guard(gTimersLock);
  auto found = std::find_if(gTimers.begin(), gTimers.end(), [id](const auto& t) { return t->id == id; });
  if (found == gTimers.end()) return nullptr;
  std::shared_ptr<TimerSlot> slot = *found;
  gTimers.erase(found);
  return slot;
}

}  // namespace

uint32_t timeGetDevCaps(TimerCaps* caps, uint32_t size) {
  if (caps == nullptr || size < sizeof(TimerCaps) || !DeviceUsable()) return kTimerNoCanDo;
  caps->periodMin = kPeriodMin;
  caps->periodMax = kPeriodMax;
  return kTimerNoError;
}

uint32_t timeBeginPeriod(uint32_t period) {
  return period >= kPeriodMin && period <= kPeriodMax ? kTimerNoError : kTimerNoCanDo;
}

uint32_t timeEndPeriod(uint32_t period) { return timeBeginPeriod(period); }

uint32_t timeSetEvent(uint32_t delay, uint32_t, TimerCallback callback, uintptr_t user, uint32_t flags) {
  if (callback == nullptr || (flags & kTimePeriodic) == 0 || delay < kPeriodMin || delay > kPeriodMax ||
      !DeviceUsable()) {
    return 0;
  }
  auto slot = std::make_shared<TimerSlot>();
  slot->period = delay;
  slot->callback = callback;
  slot->user = user;
  slot->manual = gManual.load();
  {
    std::lock_guard<std::mutex> guard(gTimersLock);
    slot->id = gNextId++;
    if (gNextId == 0) gNextId = 1;
    gTimers.push_back(slot);
  }
  if (!slot->manual) {
    try {
      slot->thread = std::thread(ClockThread, slot);
      slot->started.store(true, std::memory_order_release);
    } catch (...) {
      TakeTimer(slot->id);
      return 0;
    }
  }
  return slot->id;
}

uint32_t timeKillEvent(uint32_t id) {
  std::shared_ptr<TimerSlot> slot = TakeTimer(id);
  if (!slot) return kTimerNoCanDo;
  slot->stop.store(true);
  if (std::atomic<uint32_t>* word = slot->parkWord.load()) MmTimerWake(word);
  if (std::atomic<uint32_t>* word = slot->cutWord.load()) MmTimerCutSleep(word);
  const bool fromCallback = slot->runner.load() == std::this_thread::get_id();
  if (slot->thread.joinable()) {
    // From inside its own callback the thread ends by itself once the
    // callback returns; it holds its own reference to the slot.
    if (fromCallback) {
      slot->thread.detach();
    } else {
      slot->thread.join();
    }
  } else if (!fromCallback) {
    std::lock_guard<std::mutex> wait(slot->running);
  }
  return kTimerNoError;
}

bool MmTimerParkUnless(std::atomic<uint32_t>* word, bool (*busy)()) {
  TimerSlot* slot = tRunningSlot;
  if (slot == nullptr || word == nullptr || busy == nullptr) return false;
  word->store(kTimerParked, std::memory_order_relaxed);
  // Pairs with the fence in MmTimerWake: either `busy` sees the giver's work
  // or the giver sees the mark.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (busy()) {
    word->store(kTimerAwake);
    return false;
  }
  slot->parkWord.store(word);
  return true;
}

namespace {

// Wakes the timer sleeping on the word in the state given (parked or asleep
// through periods). The fence pairs with the one after the sleeper's mark.
void WakeFromState(std::atomic<uint32_t>* word, uint32_t state) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (word->load(std::memory_order_relaxed) != state) return;
  if (word->exchange(kTimerAwake) == state) {
    syscall(SYS_futex, FutexWord(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }
}

}  // namespace

void MmTimerWake(std::atomic<uint32_t>* word) { WakeFromState(word, kTimerParked); }

uint32_t MmTimerSleepPeriodsUnless(std::atomic<uint32_t>* word, uint32_t (*periods)(void* context), void* context) {
  TimerSlot* slot = tRunningSlot;
  if (slot == nullptr || word == nullptr || periods == nullptr) return 1;
  word->store(kTimerSleeping, std::memory_order_relaxed);
  // Pairs with the fence in MmTimerCutSleep: either the question sees the
  // giver's work or the giver sees the mark.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const uint32_t asked = std::clamp<uint32_t>(periods(context), 1, kMaxSleepPeriods);
  if (asked == 1) {
    word->store(kTimerAwake);
    return 1;
  }
  slot->sleepPeriods = asked;
  slot->cutWord.store(word);
  return asked;
}

void MmTimerCutSleep(std::atomic<uint32_t>* word) { WakeFromState(word, kTimerSleeping); }

uint32_t MmTimerSkippedPeriods() { return tRunningSlot != nullptr ? tRunningSlot->skipped : 0; }

void MmTimerSleepPeriods(uint32_t periods) {
  if (TimerSlot* slot = tRunningSlot) slot->sleepPeriods = std::clamp<uint32_t>(periods, 1, kMaxSleepPeriods);
}

uint32_t MmTimerPeriodsElapsed() { return tRunningSlot != nullptr ? tRunningSlot->elapsed : 1; }

void MmTimerSetManual(bool on) { gManual.store(on); }

namespace {

std::vector<std::shared_ptr<TimerSlot>> ManualTimers() {
  std::vector<std::shared_ptr<TimerSlot>> due;
  std::lock_guard<std::mutex> guard(gTimersLock);
  for (const auto& t : gTimers) {
    if (t->manual) due.push_back(t);
  }
  return due;
}

// One period of a manual timer: its callback, or one it sleeps through.
void StepManualPeriod(TimerSlot* t) {
  if (t->sleepLeft > 0) {
    std::atomic<uint32_t>* word = t->cutWord.load();
    if (word == nullptr || word->load() == kTimerSleeping) {
      --t->sleepLeft;
      return;
    }
    // Cut short: this period calls, and the call counts the periods passed.
    t->elapsed -= t->sleepLeft;
    t->sleepLeft = 0;
  }
  RunCallback(t);
}

}  // namespace

uint32_t MmTimerStep(uint32_t periods) {
  uint32_t ran = 0;
  for (uint32_t p = 0; p < periods; ++p) {
    for (const auto& t : ManualTimers()) {
      std::lock_guard<std::mutex> running(t->running);
      if (t->stop.load() || StaysParked(t.get())) continue;
      StepManualPeriod(t.get());
      ++ran;
    }
  }
  return ran;
}

uint32_t MmTimerStall(uint32_t milliseconds) {
  uint32_t ran = 0;
  for (const auto& t : ManualTimers()) {
    std::lock_guard<std::mutex> running(t->running);
    if (t->stop.load() || StaysParked(t.get())) continue;
    const uint32_t missed = milliseconds / t->period;
    if (missed > kMaxLatePeriods) {
      t->skipped = missed;
      continue;
    }
    for (uint32_t p = 0; p < missed && !t->stop.load(); ++p, ++ran) StepManualPeriod(t.get());
  }
  return ran;
}

void MmTimerSetAvailable(bool available) { gAvailable.store(available); }

bool MmTimerIsRealTime(uint32_t id) {
  std::lock_guard<std::mutex> guard(gTimersLock);
  for (const auto& t : gTimers) {
    if (t->id == id) return t->realTime.load();
  }
  return false;
}
