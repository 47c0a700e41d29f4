// Kernel objects over the standard library, pthreads and flock. The
// invariant that matters most: every timed wait measures its deadline on
// platform/time's clock, so a test on the virtual clock decides when a wait
// times out.
#include "platform/threads.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "platform/debug_output.h"
#include "platform/time.h"

// Builds locks, events, atomic words, thread-local slots, threads, priority and floating-point
// settings, and a mutex shared between processes. Critical sections pair a pthread mutex with an
// owner id and a depth count, while events pair a flag with a condition variable. A started thread
// receives its heap record through RunThread, and ThreadJoin later frees that record. Priority
// requests try real-time scheduling or a nice value and fall back to what the system grants. Timed
// waits compute a deadline first and then alternate between trying and sleeping.
void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

namespace {

// The longest a timed wait sleeps before it looks at the clock again while
// the virtual clock is in force (the virtual clock moves without notice).
constexpr std::chrono::milliseconds kVirtualClockPoll{1};

// Sleeps in real time even under the virtual clock, so a polling loop gives up the processor while
// that clock stands still. A signal may end the sleep early, which only makes the caller look
// again sooner.
void RealSleepOneMillisecond() {
  timespec pause{0, 1000000};
  nanosleep(&pause, nullptr);
}

}  // namespace

// --- Critical sections ------------------------------------------------------------

void CriticalSectionInit(CriticalSection* section, uint32_t spinCount) {
  // Constructing in place starts the lifetime of the atomic owner and zeroes the depth, so the
  // memory may hold anything beforehand. The mutex is then initialised again below, because the
  // static initialiser cannot carry the priority protocol.
  new (section) CriticalSection();
  section->spinCount = spinCount;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
  pthread_mutex_init(&section->lock, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

// The section must be free and out of use by every thread, since destroying a locked pthread mutex
// is undefined.
void CriticalSectionDelete(CriticalSection* section) {
  pthread_mutex_destroy(&section->lock);
  section->~CriticalSection();
}

void CriticalSectionEnter(CriticalSection* section) {
  std::thread::id self = std::this_thread::get_id();
  // Only this thread can have stored its own id, so a relaxed read suffices.
  if (section->owner.load(std::memory_order_relaxed) == self) {
    ++section->recursion;
    return;
  }
  bool taken = false;
  // With a spin count of 0 the loop is skipped and the thread goes straight to the blocking lock.
  for (uint32_t spin = 0; spin < section->spinCount && !taken; ++spin) {
    taken = pthread_mutex_trylock(&section->lock) == 0;
    if (!taken) SpinPause();
  }
  if (!taken) pthread_mutex_lock(&section->lock);
  // Owner and depth are written only once the mutex is held, so no two threads write them at the
  // same time.
  section->owner.store(self, std::memory_order_relaxed);
  section->recursion = 1;
}

bool CriticalSectionTryEnter(CriticalSection* section) {
  std::thread::id self = std::this_thread::get_id();
  // Re-entry has to be caught before the trylock, which would fail on a mutex this thread already
  // holds.
  if (section->owner.load(std::memory_order_relaxed) == self) {
    ++section->recursion;
    return true;
  }
  if (pthread_mutex_trylock(&section->lock) != 0) return false;
  section->owner.store(self, std::memory_order_relaxed);
  section->recursion = 1;
  return true;
}

// A leave by a thread that does not own the section is ignored.
void CriticalSectionLeave(CriticalSection* section) {
  if (section->owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
  // After two enters the depth is 2: the first leave brings it to 1 and returns, and the second
  // reaches 0 and unlocks.
  if (--section->recursion > 0) return;
  // The owner is cleared before the unlock. In the other order, the next thread could store its id
  // first and have it wiped, and its own leave would then be ignored.
  section->owner.store(std::thread::id(), std::memory_order_relaxed);
  pthread_mutex_unlock(&section->lock);
}

// --- Events -------------------------------------------------------------------------

struct Event {
  std::mutex lock;
  std::condition_variable changed;
  bool manualReset = false;
  bool set = false;
};

Event* EventCreate(bool manualReset, bool initiallySet) {
  Event* event = new (std::nothrow) Event();
  if (event == nullptr) return nullptr;
  event->manualReset = manualReset;
  event->set = initiallySet;
  return event;
}

// No thread may still be waiting on the event or about to touch it.
void EventDestroy(Event* event) { delete event; }

void EventSet(Event* event) {
  if (event == nullptr) return;
  // Changing the flag under the lock keeps a waiter from missing it between its check and its
  // sleep. Setting an auto-reset event twice before anyone waits still releases only one waiter,
  // because the flag does not count.
  std::lock_guard<std::mutex> guard(event->lock);
  event->set = true;
  if (event->manualReset) {
    event->changed.notify_all();
  } else {
    event->changed.notify_one();
  }
}

void EventReset(Event* event) {
  if (event == nullptr) return;
  std::lock_guard<std::mutex> guard(event->lock);
  event->set = false;
}

WaitResult EventWait(Event* event, uint32_t timeoutMs) {
  if (event == nullptr) return WaitResult::Failed;
  std::unique_lock<std::mutex> lock(event->lock);
  // Tests the flag and, for an auto-reset event, consumes it. It must run with the lock held, so
  // that two woken waiters cannot both take one signal.
  auto take = [event] {
    if (!event->set) return false;
    if (!event->manualReset) event->set = false;
    return true;
  };
  if (timeoutMs == kWaitInfinite) {
    // The predicate guards against spurious wake-ups and returns at once when the event is already
    // set.
    event->changed.wait(lock, [event] { return event->set; });
    take();
    return WaitResult::Signaled;
  }
  // Widening before the multiplication matters: 4294968 ms times 1000 no longer fits in 32 bits.
  uint64_t deadline = TimeMicroseconds() + uint64_t(timeoutMs) * 1000u;
  for (;;) {
    // The flag is tried before the deadline, so a timeout of 0 polls once and a signal that
    // arrives just at the deadline still counts.
    if (take()) return WaitResult::Signaled;
    uint64_t now = TimeMicroseconds();
    if (now >= deadline) return WaitResult::TimedOut;
    if (TimeVirtualClockActive()) {
      event->changed.wait_for(lock, kVirtualClockPoll);
    } else {
      event->changed.wait_for(lock, std::chrono::microseconds(deadline - now));
    }
  }
}

// --- Interlocked words -------------------------------------------------------------------

int32_t InterlockedExchange32(std::atomic<int32_t>& target, int32_t value) {
  return target.exchange(value);
}

int32_t InterlockedCompareExchange32(std::atomic<int32_t>& target, int32_t exchange, int32_t comparand) {
  // On a mismatch the call overwrites the local comparand with the value found: with target 5 and
  // comparand 3, the target stays 5 and 5 is returned.
  target.compare_exchange_strong(comparand, exchange);
  return comparand;  // the previous value, whether or not it matched
}

int32_t InterlockedIncrement32(std::atomic<int32_t>& target) { return target.fetch_add(1) + 1; }

int32_t InterlockedDecrement32(std::atomic<int32_t>& target) { return target.fetch_sub(1) - 1; }

int32_t InterlockedOr32(std::atomic<int32_t>& target, int32_t bits) { return target.fetch_or(bits); }

int32_t InterlockedAnd32(std::atomic<int32_t>& target, int32_t bits) { return target.fetch_and(bits); }

// --- Thread-local slots -----------------------------------------------------------------------

namespace {
// Each slot's generation is odd while it is allocated; a thread's stored
// value counts only when it was stored under the current generation, so a
// fresh slot reads nullptr everywhere.
std::mutex gTlsLock;
std::atomic<uint32_t> gTlsGeneration[kTlsSlotCount];

struct TlsValue {
  // Generation 0 is even and so never matches an allocated slot, which makes untouched entries
  // read as nullptr.
  uint32_t generation = 0;
  void* value = nullptr;
};
thread_local TlsValue tTlsValues[kTlsSlotCount];

// Hands back the generation it tested, so callers compare or store that same reading instead of
// loading it a second time.
bool TlsSlotLive(int32_t slot, uint32_t* generation) {
  if (slot < 0 || slot >= kTlsSlotCount) return false;
  *generation = gTlsGeneration[slot].load(std::memory_order_acquire);
  return (*generation & 1u) != 0;
}
}  // namespace

int32_t TlsSlotAlloc() {
  std::lock_guard<std::mutex> guard(gTlsLock);
  for (int32_t slot = 0; slot < kTlsSlotCount; ++slot) {
    if ((gTlsGeneration[slot].load() & 1u) == 0) {
      // A first allocation moves the generation from 0 to 1, a free to 2 and the next allocation
      // to 3. A value stored under 1 then no longer matches, without any visit to other threads'
      // tables.
      gTlsGeneration[slot].fetch_add(1);
      return slot;
    }
  }
  return -1;
}

void* TlsSlotGet(int32_t slot) {
  uint32_t generation = 0;
  if (!TlsSlotLive(slot, &generation)) return nullptr;
  const TlsValue& stored = tTlsValues[slot];
  return stored.generation == generation ? stored.value : nullptr;
}

bool TlsSlotSet(int32_t slot, void* value) {
  uint32_t generation = 0;
  if (!TlsSlotLive(slot, &generation)) return false;
  tTlsValues[slot] = TlsValue{generation, value};
  return true;
}

bool TlsSlotFree(int32_t slot) {
  std::lock_guard<std::mutex> guard(gTlsLock);
  uint32_t generation = 0;
  // Checked under the lock so that a second free fails. Another increment would make the
  // generation odd again and mark the slot as allocated.
  if (!TlsSlotLive(slot, &generation)) return false;
  gTlsGeneration[slot].fetch_add(1);
  return true;
}

// --- Threads ------------------------------------------------------------------------------------

struct Thread {
  pthread_t id{};
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  bool realTime = false;
};

namespace {
thread_local bool tRealTimeWork = false;

void* RunThread(void* record) {
  auto* thread = static_cast<Thread*>(record);
  // The result is ignored, so the entry runs whether or not real-time scheduling was granted.
  if (thread->realTime) ThreadRequestRealTime();
  thread->entry(thread->argument);
  return nullptr;
}
}  // namespace

bool ThreadRequestRealTime() {
  int lowest = sched_get_priority_min(SCHED_FIFO);
  int highest = sched_get_priority_max(SCHED_FIFO);
  if (lowest < 0 || highest < lowest) return false;
  // High enough to beat ordinary work, below the system's own real-time threads.
  sched_param parameters{};
  // Multiplies before dividing to keep integer precision: for the range 1 to 99 this gives 1 + 686
  // / 10 = 69.
  parameters.sched_priority = lowest + (highest - lowest) * 7 / 10;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
}

namespace {
void NotePriorityRefused(const char* what, int32_t value) {
  char line[128];
  std::snprintf(line, sizeof line, "kestel: %s %d refused (errno %d), running on as before", what, int(value), errno);
  OutputDebugStringA(line);
}

// Sets the nice value of a thread (0: the calling one). A raise of priority
// that the system refuses is tried again at the floor RLIMIT_NICE grants
// (20 - limit) when that is still a raise; a thread never ends up lower
// than it was for asking more.
bool SetNiceValue(id_t thread, int32_t nice) {
  if (setpriority(PRIO_PROCESS, thread, nice) == 0) return true;
  // -1 is also a valid nice value, so only an errno cleared beforehand can tell it from a failure.
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread);
  if (current == -1 && errno != 0) return false;
  rlimit limit{};
  // A lower nice value means a higher priority, so a request at or above the current value is no
  // raise and is not retried.
  if (nice >= current || getrlimit(RLIMIT_NICE, &limit) != 0) return false;
  // A limit of 30 gives a floor of -10, so a refused -20 is retried as -10. Capping the limit at
  // 40 keeps the floor from going below -20.
  const int32_t floor = limit.rlim_cur == RLIM_INFINITY ? -20 : 20 - int32_t(std::min<rlim_t>(limit.rlim_cur, 40));
  return floor < current && setpriority(PRIO_PROCESS, thread, std::max(floor, nice)) == 0;
}

int32_t NiceForThreadPriority(int32_t level) {
  // The two ends are tested as ranges, so levels beyond them get the extreme values; a level
  // without a case below gets 0.
  if (level <= kThreadPriorityIdle) return 19;
  if (level >= kThreadPriorityTimeCritical) return -20;
  switch (level) {
    case kThreadPriorityLowest: return 10;
    case kThreadPriorityBelowNormal: return 5;
    case kThreadPriorityAboveNormal: return -5;
    case kThreadPriorityHighest: return -10;
    default: return 0;
  }
}

bool RealTimePriorityAllowed() {
  rlimit limit{};
  return getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0;
}
}  // namespace

bool ThreadSetPriority(int32_t level) {
  // If any of the three conditions fails, a time-critical request goes on to the nice value -20
  // below.
  if (level >= kThreadPriorityTimeCritical && RealTimePriorityAllowed() && ThreadRequestRealTime()) return true;
  const int32_t nice = NiceForThreadPriority(level);
  // On Linux a nice value belongs to the thread named by its own id.
  if (SetNiceValue(id_t(syscall(SYS_gettid)), nice)) return true;
  NotePriorityRefused("thread priority (nice)", nice);
  return false;
}

int32_t NiceForPriorityClass(uint32_t priorityClass) {
  switch (priorityClass) {
    case kAboveNormalPriorityClass: return -5;
    case kHighPriorityClass: return -10;
    case kRealtimePriorityClass: return -20;
    default: return 0;
  }
}

int32_t ProcessSetPriorityNice(int32_t nice) {
  errno = 0;
  const int before = getpriority(PRIO_PROCESS, 0);
  // When the current value cannot be read, 0 is assumed and also returned to the caller.
  const int32_t previous = (before == -1 && errno != 0) ? 0 : before;
  if (nice != previous && !SetNiceValue(0, nice)) {
    NotePriorityRefused("process priority (nice)", nice);
  }
  return previous;
}

void SetFlushToZero() {
#if defined(__SSE__)
  constexpr unsigned kFlushBits = 0x8040;  // flush to zero, denormals are zero
  const unsigned csr = _mm_getcsr();
  // Or-ing the bits in leaves the rest of the control register, such as the rounding mode,
  // unchanged.
  if ((csr & kFlushBits) != kFlushBits) _mm_setcsr(csr | kFlushBits);
#endif
}

uint32_t ThreadFloatMode() {
#if defined(__SSE__)
  return _mm_getcsr();
#else
  return 0;
#endif
}

uint32_t ThreadFlushDenormalsSaving() {
  // The mode has to be read before the flush bits are set, or restoring it would leave them on.
  const uint32_t mode = ThreadFloatMode();
  SetFlushToZero();
  return mode;
}

void ThreadRestoreFloatMode(uint32_t mode) {
#if defined(__SSE__)
  if (_mm_getcsr() != mode) _mm_setcsr(mode);
#else
  (void)mode;
#endif
}

void ThreadMarkRealTimeWork() { tRealTimeWork = true; }

bool ThreadRunsRealTimeWork() { return tRealTimeWork; }

Thread* ThreadStart(ThreadEntry entry, void* argument, bool realTime) {
  if (entry == nullptr) return nullptr;
  Thread* thread = new (std::nothrow) Thread();
  if (thread == nullptr) return nullptr;
  thread->entry = entry;
  thread->argument = argument;
  thread->realTime = realTime;
  // The record is filled in before this call because the new thread may run at once. RunThread
  // does not read the id, which may not be stored yet at that point.
  if (pthread_create(&thread->id, nullptr, RunThread, thread) != 0) {
    delete thread;
    return nullptr;
  }
  return thread;
}

void ThreadJoin(Thread* thread) {
  if (thread == nullptr) return;
  // The join comes before the delete because the running thread reads the record. The pointer is
  // invalid afterwards, so each thread is joined once.
  pthread_join(thread->id, nullptr);
  delete thread;
}

// --- Named mutex -----------------------------------------------------------------------------------

struct NamedMutex {
  int file = -1;
};

namespace {
// An empty variable counts as unset. Processes whose environments lead to different folders do not
// share a mutex of the same name.
std::string LockFolder() {
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* folder = std::getenv(variable);
    if (folder != nullptr && *folder != '\0') return folder;
  }
  return "/tmp";
}
}  // namespace

NamedMutex* NamedMutexCreate(const char* name) { return NamedMutexCreateIn(LockFolder().c_str(), name); }

NamedMutex* NamedMutexCreateIn(const char* folder, const char* name) {
  if (folder == nullptr || *folder == '\0' || name == nullptr || *name == '\0') return nullptr;
  std::string fileName = name;
  for (char& c : fileName) {
    // Keeps the name a single path component. Names that differ only in these characters, such as
    // "a/b" and "a_b", share one lock file.
    if (c == '\\' || c == '/') c = '_';
  }
  std::string path = std::string(folder) + "/" + fileName + ".lock";
  // An existing file is opened as it is; the mode applies only on creation. O_CLOEXEC keeps a
  // program started by exec from inheriting the descriptor and holding the lock on.
  int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0) return nullptr;
  NamedMutex* mutex = new (std::nothrow) NamedMutex();
  if (mutex == nullptr) {
    close(file);
    return nullptr;
  }
  mutex->file = file;
  return mutex;
}

WaitResult NamedMutexWait(NamedMutex* mutex, uint32_t timeoutMs) {
  if (mutex == nullptr) return WaitResult::Failed;
  if (timeoutMs == kWaitInfinite) {
    while (flock(mutex->file, LOCK_EX) != 0) {
      // A signal that interrupts the blocking call is no failure, so the wait starts again.
      if (errno != EINTR) return WaitResult::Failed;
    }
    return WaitResult::Signaled;
  }
  // flock has no timed form: try, then look again every millisecond.
  uint64_t deadline = TimeMicroseconds() + uint64_t(timeoutMs) * 1000u;
  for (;;) {
    // The attempt precedes the deadline check, so a timeout of 0 still tries once.
    if (flock(mutex->file, LOCK_EX | LOCK_NB) == 0) return WaitResult::Signaled;
    if (errno != EWOULDBLOCK && errno != EINTR) return WaitResult::Failed;
    if (TimeMicroseconds() >= deadline) return WaitResult::TimedOut;
    RealSleepOneMillisecond();
  }
}

void NamedMutexRelease(NamedMutex* mutex) {
  // Only the lock is given up; the descriptor stays open, so the same mutex can be waited on
  // again.
  if (mutex != nullptr) flock(mutex->file, LOCK_UN);
}

void NamedMutexClose(NamedMutex* mutex) {
  if (mutex == nullptr) return;
  close(mutex->file);
  delete mutex;
}

// --- Processes ---------------------------------------------------------------------------------

int64_t CurrentProcessId() { return int64_t(getpid()); }

bool ProcessIsRunning(int64_t id) {
  // 0 and negative ids name process groups, not one process.
  if (id <= 0 || id > std::numeric_limits<pid_t>::max()) return false;
  // Signal 0 delivers nothing and only checks the target; EPERM means the process exists but may
  // not be signalled.
  return kill(pid_t(id), 0) == 0 || errno == EPERM;
}
