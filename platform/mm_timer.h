// The multimedia timer the MIDI clock runs on: a periodic callback on its
// own thread, driven by an absolute CLOCK_MONOTONIC schedule so that periods
// never drift, at real-time priority when the system grants it. Killing a
// timer is synchronous: once timeKillEvent returns, no callback of that timer
// runs or will run. A timer with nothing to do can park: its thread sleeps,
// costing nothing, until another thread wakes it. In manual step mode (tests)
// a timer gets no thread and MmTimerStep runs its callbacks on the caller's
// thread, one per period.
#pragma once
#include <atomic>
#include <cstdint>

constexpr uint32_t kTimerNoError = 0;
constexpr uint32_t kTimerNoCanDo = 97;  // refused: bad argument, not started, unavailable

constexpr uint32_t kTimePeriodic = 0x0001;
constexpr uint32_t kTimeKillSynchronous = 0x0100;

// The finest and the coarsest period in milliseconds.
struct TimerCaps {
  uint32_t periodMin;
  uint32_t periodMax;
};
static_assert(sizeof(TimerCaps) == 8);

using TimerCallback = void (*)(uint32_t timerId, uint32_t message, uintptr_t user, uintptr_t reserved1,
                               uintptr_t reserved2);

uint32_t timeGetDevCaps(TimerCaps* caps, uint32_t size);
// Periods are counted but change nothing: every timer keeps its own period.
uint32_t timeBeginPeriod(uint32_t period);
uint32_t timeEndPeriod(uint32_t period);
// Starts a periodic timer (kTimePeriodic is required); the first callback
// comes one period after the call. The timer's id, or 0 when refused.
uint32_t timeSetEvent(uint32_t delay, uint32_t resolution, TimerCallback callback, uintptr_t user,
                      uint32_t flags);
// Stops the timer and waits for a callback that is running on another
// thread. Called from the timer's own callback it only stops the timer.
uint32_t timeKillEvent(uint32_t id);
// From inside a timer's callback: the periods that passed without a
// callback before this one, when the timer's thread was held up for more
// than 100 periods (a loaded machine, a stopped process); 0 otherwise.
// Shorter delays are made up by callbacks back to back. The schedule keeps
// its phase either way, so a callback that makes up for the skipped
// periods is back on time.
uint32_t MmTimerSkippedPeriods();

// --- Sleeping through empty periods -----------------------------------------------
// A callback that knows the next periods hold nothing for it asks to sleep
// through them: the timer's next callback then comes `periods` periods after
// this one (1 is the usual next period), on the same schedule, so it runs
// exactly when it would have run had the empty ones been called. The request
// is capped at kMaxSleepPeriods, which also bounds how long a kill waits.
// Ignored when the callback parks or outside a callback.
constexpr uint32_t kMaxSleepPeriods = 20;
void MmTimerSleepPeriods(uint32_t periods);
// From inside a timer's callback: the periods since its last callback (1, or
// what the last callback asked to sleep through, or fewer when the sleep was
// cut short; 1 after a park), besides any skipped by a stall
// (MmTimerSkippedPeriods).
uint32_t MmTimerPeriodsElapsed();

// --- Cutting a sleep short --------------------------------------------------------
// A sleep through empty periods may end early: the timer's owner keeps a word
// (kTimerAwake or kTimerSleeping) and shares it with the threads that give the
// timer work, as for parking.
constexpr uint32_t kTimerSleeping = 2;
// From inside the timer's callback, in place of MmTimerSleepPeriods: marks the
// word sleeping, then asks `periods(context)` how many periods to sleep
// through (capped as above). The mark comes before the question, so work
// given while the callback decides is never slept through: either the
// question sees it or the giver's MmTimerCutSleep sees the mark. An answer
// of 1 or less sleeps no period and the word reads awake again. Returns the
// periods the timer sleeps through; outside a callback it asks nothing and
// returns 1.
uint32_t MmTimerSleepPeriodsUnless(std::atomic<uint32_t>* word, uint32_t (*periods)(void* context), void* context);
// Any thread, once the work it gives is in place: cuts short the sleep of the
// timer sleeping on the word. Its next callback comes at the first period of
// its schedule that begins after the cut (in manual mode, at the next period
// stepped), just when a timer woken every period would have found the work,
// and MmTimerPeriodsElapsed counts the periods really passed. Never blocks,
// allocates nothing and takes no lock: a fence and a load when the timer is
// not sleeping on the word, so real-time threads may call it too.
void MmTimerCutSleep(std::atomic<uint32_t>* word);

// --- Parking ----------------------------------------------------------------------
// A timer whose callback finds nothing to do parks instead of running empty
// periods: its thread sleeps until woken, then starts its periods afresh, the
// first callback one period after the wake. The timer's owner keeps the word
// the timer parks on (kTimerAwake or kTimerParked) and shares it with the
// threads that give the timer work.
constexpr uint32_t kTimerAwake = 0;
constexpr uint32_t kTimerParked = 1;
// From inside the timer's own callback: marks the word parked, then asks
// `busy`. When it answers false the timer parks once the callback returns;
// otherwise the word reads awake again and the periods go on. The mark comes
// before the question, so work given while the callback decides is never
// missed: either `busy` sees it or the giver's MmTimerWake sees the mark.
// True when the timer parks; false outside a callback.
bool MmTimerParkUnless(std::atomic<uint32_t>* word, bool (*busy)());
// Any thread, once the work it gives is in place: wakes the timer parked on
// the word. Never blocks; a fence and a load when the timer is awake.
void MmTimerWake(std::atomic<uint32_t>* word);

// --- Manual step mode (tests) ---------------------------------------------------
// Timers started while manual mode is on run only when stepped. Switching the
// mode does not affect timers that already run.
void MmTimerSetManual(bool on);
// Steps `periods` periods of every running manual timer that is not parked,
// in period order: each runs its callback, or is slept through at the
// callback's request. Returns the number of such periods (of all timers).
uint32_t MmTimerStep(uint32_t periods);
// The clock threads of the manual timers that are not parked are held up
// this long: as the timer's thread would after such a stall, up to 100
// missed periods run now back to back (those asked to be slept through
// still are); more are handed to the next callback as skipped periods.
// Returns the number of periods run back to back.
uint32_t MmTimerStall(uint32_t milliseconds);
// While false the timer device reads as absent: timeGetDevCaps and
// timeSetEvent refuse. For the failure paths of the clock.
void MmTimerSetAvailable(bool available);
// Whether the timer's clock thread got real-time priority (false in manual
// mode, before its thread ran, and when the system refused).
bool MmTimerIsRealTime(uint32_t id);
