// Kernel objects of the program: critical sections, events, interlocked
// words, thread-local slots, threads and the named mutex that one running
// instance holds. Timed waits go through platform/time, so they follow the
// virtual clock in tests.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/status.h"
#include "platform/time.h"

// --- Critical sections --------------------------------------------------------
// Recursive: the owning thread may enter again and must leave as often. A
// contended enter spins `spinCount` times before it blocks. Audio threads
// post under sections that the user-interface thread also enters, so the
// lock inherits the priority of a real-time waiter while another thread
// holds it. The record may live in raw memory: CriticalSectionInit
// constructs it in place and CriticalSectionDelete destroys it.
struct CriticalSection {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  std::atomic<std::thread::id> owner{};
  int32_t recursion = 0;  // touched by the owner only
  uint32_t spinCount = 0;
};

void CriticalSectionInit(CriticalSection* section, uint32_t spinCount);
void CriticalSectionDelete(CriticalSection* section);
void CriticalSectionEnter(CriticalSection* section);
bool CriticalSectionTryEnter(CriticalSection* section);  // false when another thread owns it
void CriticalSectionLeave(CriticalSection* section);

// --- Waits ----------------------------------------------------------------------
constexpr uint32_t kWaitInfinite = 0xFFFFFFFF;
enum class WaitResult : uint8_t { Signaled, TimedOut, Failed };

// --- Events -----------------------------------------------------------------------
// A manual-reset event stays set until reset and releases every waiter; an
// auto-reset event releases one waiter and clears itself.
struct Event;

Event* EventCreate(bool manualReset, bool initiallySet);  // nullptr when out of memory
void EventDestroy(Event* event);
void EventSet(Event* event);
void EventReset(Event* event);
WaitResult EventWait(Event* event, uint32_t timeoutMs);  // kWaitInfinite waits for ever

// --- Spinning -----------------------------------------------------------------------
// The processor's hint that the thread busy-waits (nothing where there is
// none).
void SpinPause();

// Spins until `done()` holds or `microseconds` of real time have passed
// (never the virtual clock: a test's clock that stands still must not make
// a spin endless); whether `done()` held. For hand-offs that usually end
// within microseconds, where a sleep on an event would cost a wake-up each
// time.
template <typename Done>
bool SpinUntil(Done done, uint32_t microseconds) {
  const uint64_t start = TimeRealMicroseconds();
  for (uint32_t look = 1;; ++look) {
    if (done()) return true;
    // The clock is read every few looks: a look is a few nanoseconds.
    if (look % 64 == 0 && TimeRealMicroseconds() - start >= microseconds) return false;
    SpinPause();
  }
}

// --- Interlocked words --------------------------------------------------------------
// Sequentially consistent. Exchange, CompareExchange, Or and And answer the
// previous value; Increment and Decrement answer the new one.
int32_t InterlockedExchange32(std::atomic<int32_t>& target, int32_t value);
int32_t InterlockedCompareExchange32(std::atomic<int32_t>& target, int32_t exchange, int32_t comparand);
int32_t InterlockedIncrement32(std::atomic<int32_t>& target);
int32_t InterlockedDecrement32(std::atomic<int32_t>& target);
int32_t InterlockedOr32(std::atomic<int32_t>& target, int32_t bits);
int32_t InterlockedAnd32(std::atomic<int32_t>& target, int32_t bits);

// --- Thread-local slots ---------------------------------------------------------------
// A fresh slot reads nullptr on every thread, including threads that used
// the same index before it was freed.
constexpr int32_t kTlsSlotCount = 64;

int32_t TlsSlotAlloc();                       // slot index, or -1 when all are taken
void* TlsSlotGet(int32_t slot);               // nullptr for a slot that is not allocated
bool TlsSlotSet(int32_t slot, void* value);   // false for a slot that is not allocated
bool TlsSlotFree(int32_t slot);

// --- Threads ------------------------------------------------------------------------------
// With `realTime` the thread asks for real-time scheduling first and runs on
// at normal priority when the system refuses.
struct Thread;
using ThreadEntry = void (*)(void* argument);

Thread* ThreadStart(ThreadEntry entry, void* argument, bool realTime);  // nullptr on failure
void ThreadJoin(Thread* thread);  // waits for the thread to end and frees the record
bool ThreadRequestRealTime();     // for the calling thread; true when granted
// Win32 thread priority levels for the calling thread: time-critical (15)
// asks for real-time scheduling where RLIMIT_RTPRIO allows it, else nice
// -20 or, refused that, the lowest nice value RLIMIT_NICE allows; the other
// levels map to nice values. False
// when the system refuses, which callers ignore: the line that says so goes
// to the debug output.
constexpr int32_t kThreadPriorityIdle = -15, kThreadPriorityLowest = -2, kThreadPriorityBelowNormal = -1,
                  kThreadPriorityNormal = 0, kThreadPriorityAboveNormal = 1, kThreadPriorityHighest = 2,
                  kThreadPriorityTimeCritical = 15;
bool ThreadSetPriority(int32_t level);
// Win32 process priority classes as nice values. ProcessSetPriorityNice
// sets the calling thread's nice value (Linux keeps one per thread; the
// engine starts and stops on the user-interface thread) and answers the
// one before, for putting it back; a refusal leaves it unchanged and says
// so in the debug output.
constexpr uint32_t kNormalPriorityClass = 0x20, kHighPriorityClass = 0x80, kRealtimePriorityClass = 0x100,
                   kAboveNormalPriorityClass = 0x8000;
int32_t ProcessSetPriorityNice(int32_t nice);  // the nice value before
int32_t NiceForPriorityClass(uint32_t priorityClass);
// Sets the flush-to-zero and denormals-are-zero bits of the calling thread
// when not both are set: denormal samples would make a rendering thread
// many times slower.
void SetFlushToZero();
// The same for a while: answers the floating-point mode before, which
// ThreadRestoreFloatMode puts back.
uint32_t ThreadFlushDenormalsSaving();
void ThreadRestoreFloatMode(uint32_t mode);
// The calling thread's floating-point mode as it stands, for
// ThreadRestoreFloatMode to put back after foreign code ran.
uint32_t ThreadFloatMode();
// Marks the calling thread as one that runs real-time work (a clock
// thread), for good. Code that would grow a buffer asks ThreadRunsRealTimeWork
// and makes do with what it has there: such a thread never allocates.
void ThreadMarkRealTimeWork();
bool ThreadRunsRealTimeWork();

// --- Named mutex -----------------------------------------------------------------------------
// Shared by every process of the user: an exclusive flock on
// "<name>.lock" in $XDG_RUNTIME_DIR (else $TMPDIR, else /tmp), with '\' and
// '/' in the name turned into '_'. Each NamedMutexCreate opens its own lock
// file description, so a second holder waits even inside the same process.
// Waiting again while owning succeeds; one release gives it up.
struct NamedMutex;

NamedMutex* NamedMutexCreate(const char* name);  // nullptr when the lock file cannot be opened
// The same with the lock file in the given folder: a mutex that guards what
// lives in that folder, shared only by the processes that use the folder.
NamedMutex* NamedMutexCreateIn(const char* folder, const char* name);
WaitResult NamedMutexWait(NamedMutex* mutex, uint32_t timeoutMs);
void NamedMutexRelease(NamedMutex* mutex);
void NamedMutexClose(NamedMutex* mutex);  // releases it when owned

// --- Processes ---------------------------------------------------------------------------------
int64_t CurrentProcessId();
// True while a process of that id exists (a process of another user
// counts). Ids that no process can have answer false.
bool ProcessIsRunning(int64_t id);
