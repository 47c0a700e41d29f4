// Kernel objects: critical sections exclude and re-enter, events follow the
// virtual clock, slots start empty, the named mutex has one holder.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug_output.h"
#include "platform/threads.h"
#include "platform/time.h"
#include "tests/support/test_env.h"

namespace {

TEST(CriticalSection, ExcludesOtherThreadsAndReenters) {
  CriticalSection section;
  CriticalSectionInit(&section, 4000);

  CriticalSectionEnter(&section);
  EXPECT_TRUE(CriticalSectionTryEnter(&section));  // the owner re-enters
  // This undoes only the inner enter, so the section is still owned when the other thread tries
  // it. Each enter needs a leave of its own.
  CriticalSectionLeave(&section);

  // Starts as the opposite of the expected answer, so the check below passes only if the thread
  // really wrote to it. The join makes the plain bool readable here.
  bool otherGotIn = true;
  std::thread other([&] { otherGotIn = CriticalSectionTryEnter(&section); });
  other.join();
  EXPECT_FALSE(otherGotIn);

  CriticalSectionLeave(&section);
  std::thread after([&] {
    otherGotIn = CriticalSectionTryEnter(&section);
    // The thread that got in must also leave, because ownership is per thread and the section is
    // deleted right after the join.
    if (otherGotIn) CriticalSectionLeave(&section);
  });
  after.join();
  EXPECT_TRUE(otherGotIn);
  CriticalSectionDelete(&section);
}

// Non-atomic read-modify-write under the section: any overlap loses counts.
TEST(CriticalSection, GuardsASharedCounter) {
  CriticalSection section;
  CriticalSectionInit(&section, 100);
  int64_t counter = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        CriticalSectionEnter(&section);
        // The nested enter puts re-entry under contention: the inner leave must not let another
        // thread in before the outer one.
        CriticalSectionEnter(&section);
        // Read and write are kept apart to widen the window. If two threads both read 41, both
        // store 42 and one count is gone, so the total falls short of 4 * 20000 = 80000.
        int64_t seen = counter;
        counter = seen + 1;
        CriticalSectionLeave(&section);
        CriticalSectionLeave(&section);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(counter, int64_t(kThreads) * kRounds);
  CriticalSectionDelete(&section);
}

TEST(Event, AutoResetReleasesOneWaitAndClears) {
  // The first argument chooses manual reset, the second the starting state. This event starts set,
  // so the first zero wait succeeds and uses the signal up, and the second finds nothing.
  Event* event = EventCreate(false, true);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(EventWait(event, 0), WaitResult::Signaled);
  EXPECT_EQ(EventWait(event, 0), WaitResult::TimedOut);
  EventSet(event);
  EventReset(event);
  EXPECT_EQ(EventWait(event, 0), WaitResult::TimedOut);

  std::thread setter([event] { EventSet(event); });
  // Either order works: a set that comes before the wait is kept until the wait takes it.
  EXPECT_EQ(EventWait(event, kWaitInfinite), WaitResult::Signaled);
  setter.join();
  EventDestroy(event);
}

TEST(Event, ManualResetStaysSetForEveryWaiter) {
  Event* event = EventCreate(true, false);
  ASSERT_NE(event, nullptr);
  std::vector<std::thread> waiters;
  std::atomic<int> released{0};
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (EventWait(event, kWaitInfinite) == WaitResult::Signaled) ++released;
    });
  }
  // Some waiters may arrive only after this set. They still pass because the event stays set; with
  // an auto-reset event one waiter would take the signal and the joins would hang on the others.
  EventSet(event);
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_EQ(released.load(), 3);
  EXPECT_EQ(EventWait(event, 0), WaitResult::Signaled);
  EventReset(event);
  EXPECT_EQ(EventWait(event, 0), WaitResult::TimedOut);
  EventDestroy(event);
  EXPECT_EQ(EventWait(nullptr, 0), WaitResult::Failed);
}

TEST(Event, TimeoutFollowsTheVirtualClock) {
  // The event calls take no clock of their own, so the switch reaches beyond this event and has to
  // be turned back at the end of the test.
  TimeUseVirtualClock(true);
  Event* event = EventCreate(false, false);
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  WaitResult result = WaitResult::Failed;
  uint64_t waited = 0;
  std::thread waiter([&] {
    // Read before the wait begins, so the measured time can't come out shorter than the 100 ms, or
    // 100000 microseconds, that the wait lasts.
    uint64_t start = TimeMicroseconds();
    result = EventWait(event, 100);
    waited = TimeMicroseconds() - start;
    done = true;
  });
  // Each step is 1 ms, so a hundred steps cover the wait once it has begun. The much higher bound
  // allows for steps spent before the thread gets there.
  for (int step = 0; step < 100000 && !done.load(); ++step) {
    TimeAdvanceVirtual(1000);
    std::this_thread::yield();
  }
  waiter.join();
  EXPECT_EQ(result, WaitResult::TimedOut);
  EXPECT_GE(waited, 100000u);

  // Short of its deadline on the virtual clock the wait does not time out:
  // only the set ends it. (A waiter that starts after the advance has a
  // later deadline still.)
  std::thread earlyWaiter([&] {
    started = true;
    result = EventWait(event, 100);
  });
  while (!started.load()) std::this_thread::yield();
  // One microsecond short of 100 ms, so even a waiter that began before this advance still has
  // time left.
  TimeAdvanceVirtual(99999);
  EventSet(event);
  earlyWaiter.join();
  EXPECT_EQ(result, WaitResult::Signaled);

  // A set event ends a virtual-clock wait without any advance.
  std::thread setter([event] { EventSet(event); });
  // The early waiter used up the previous set, so this wait depends on the new setter. The virtual
  // clock stands still meanwhile and can't end it.
  EXPECT_EQ(EventWait(event, 100), WaitResult::Signaled);
  setter.join();
  EventDestroy(event);
  TimeUseVirtualClock(false);
}

TEST(Interlocked, AnswersPreviousOrNewValues) {
  std::atomic<int32_t> word{5};
  EXPECT_EQ(InterlockedExchange32(word, 9), 5);
  // The new value comes before the expected one: 8 is compared with the stored 9, and 1 would be
  // written only on a match.
  EXPECT_EQ(InterlockedCompareExchange32(word, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(word.load(), 9);
  EXPECT_EQ(InterlockedCompareExchange32(word, 1, 9), 9);
  EXPECT_EQ(word.load(), 1);
  EXPECT_EQ(InterlockedIncrement32(word), 2);
  EXPECT_EQ(InterlockedDecrement32(word), 1);
  // Or and And answer the value before the change, unlike Increment and Decrement: 1 | 6 stores 7
  // and answers 1, then 7 & 3 stores 3 and answers 7.
  EXPECT_EQ(InterlockedOr32(word, 6), 1);
  EXPECT_EQ(InterlockedAnd32(word, 3), 7);
  EXPECT_EQ(word.load(), 3);
}

TEST(TlsSlot, FreshSlotsReadEmptyOnEveryThread) {
  int32_t slot = TlsSlotAlloc();
  ASSERT_GE(slot, 0);
  int mine = 1;
  EXPECT_EQ(TlsSlotGet(slot), nullptr);
  EXPECT_TRUE(TlsSlotSet(slot, &mine));
  EXPECT_EQ(TlsSlotGet(slot), &mine);
  // Starts non-null, so a null afterwards proves that the other thread read its own empty slot.
  void* seenElsewhere = &mine;
  std::thread other([&] { seenElsewhere = TlsSlotGet(slot); });
  other.join();
  EXPECT_EQ(seenElsewhere, nullptr);

  // The same index handed out again does not show the old value.
  EXPECT_TRUE(TlsSlotFree(slot));
  EXPECT_EQ(TlsSlotGet(slot), nullptr);
  EXPECT_FALSE(TlsSlotSet(slot, &mine));
  EXPECT_FALSE(TlsSlotFree(slot));
  int32_t again = TlsSlotAlloc();
  // The next check means something only if the same index comes back, hence the assertion.
  ASSERT_EQ(again, slot);
  EXPECT_EQ(TlsSlotGet(again), nullptr);
  EXPECT_TRUE(TlsSlotFree(again));

  // One below the range, the first index past its end, and one far beyond it.
  const int32_t bad[] = {-1, kTlsSlotCount, 1000};
  for (int32_t index : bad) {
    EXPECT_EQ(TlsSlotGet(index), nullptr);
    EXPECT_FALSE(TlsSlotSet(index, &mine));
    EXPECT_FALSE(TlsSlotFree(index));
  }
}

TEST(TlsSlot, RunsOutAndRecovers) {
  std::vector<int32_t> slots;
  for (int32_t slot = TlsSlotAlloc(); slot >= 0; slot = TlsSlotAlloc()) slots.push_back(slot);
  // This holds only if no slot is in use elsewhere in the process, so a test that leaks a slot
  // makes this one fail.
  EXPECT_EQ(int32_t(slots.size()), kTlsSlotCount);
  EXPECT_EQ(TlsSlotAlloc(), -1);
  for (int32_t slot : slots) EXPECT_TRUE(TlsSlotFree(slot));
  int32_t slot = TlsSlotAlloc();
  EXPECT_GE(slot, 0);
  TlsSlotFree(slot);
}

TEST(Thread, RunsItsEntryEvenWithoutRealTime) {
  std::atomic<int> ran{0};
  // Without a capture the lambda can serve as a plain function, so the counter travels through the
  // argument.
  auto entry = [](void* argument) { ++*static_cast<std::atomic<int>*>(argument); };
  Thread* normal = ThreadStart(entry, &ran, false);
  // Real time is only a request here: the thread must start and run whether or not the system
  // grants it.
  Thread* realTime = ThreadStart(entry, &ran, true);
  ASSERT_NE(normal, nullptr);
  ASSERT_NE(realTime, nullptr);
  ThreadJoin(normal);
  ThreadJoin(realTime);
  EXPECT_EQ(ran.load(), 2);
  EXPECT_EQ(ThreadStart(nullptr, nullptr, false), nullptr);
}

TEST(Processes, OnlyExistingIdsAreRunning) {
  EXPECT_EQ(CurrentProcessId(), int64_t(getpid()));
  EXPECT_TRUE(ProcessIsRunning(CurrentProcessId()));
  EXPECT_TRUE(ProcessIsRunning(int64_t(getppid())));
  // In kill(), 0 and -1 stand for groups of processes, not for one. 1 << 40 does not fit a 32-bit
  // id and would become 0 if cut down to one.
  for (int64_t id : {int64_t(0), int64_t(-1), IdOfNoProcess(), int64_t(1) << 40}) {
    EXPECT_FALSE(ProcessIsRunning(id)) << id;
  }
}

TEST(NamedMutex, InAFolderIsSharedOnlyByThoseWhoUseThatFolder) {
  const std::string one = MakeTestFolder("mutex-one"), two = MakeTestFolder("mutex-two");
  NamedMutex* first = NamedMutexCreateIn(one.c_str(), "Global\\KestelPRFMTX");
  NamedMutex* sameFolder = NamedMutexCreateIn(one.c_str(), "Global\\KestelPRFMTX");
  NamedMutex* otherFolder = NamedMutexCreateIn(two.c_str(), "Global\\KestelPRFMTX");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(sameFolder, nullptr);
  ASSERT_NE(otherFolder, nullptr);
  EXPECT_EQ(NamedMutexWait(first, 0), WaitResult::Signaled);
  // The hold belongs to the object, not to the thread or process: a second object on the same
  // folder and name is kept out even here.
  EXPECT_EQ(NamedMutexWait(sameFolder, 0), WaitResult::TimedOut);
  EXPECT_EQ(NamedMutexWait(otherFolder, 0), WaitResult::Signaled);
  EXPECT_EQ(NamedMutexCreateIn("", "x"), nullptr);
  EXPECT_EQ(NamedMutexCreateIn((one + "/missing").c_str(), "x"), nullptr);
  for (NamedMutex* mutex : {first, sameFolder, otherFolder}) NamedMutexClose(mutex);
}

TEST(NamedMutex, HasOneHolderAtATime) {
  // Lock files of this test go into its own folder.
  setenv("XDG_RUNTIME_DIR", MakeTestFolder("runtime").c_str(), 1);
  // The process id keeps parallel runs apart. The backslash and the slash can't stay in a file
  // name; the lock file checked below has underscores in their place.
  std::string name = "Global\\KestelTest/" + std::to_string(getpid()) + "PRFMTX";
  NamedMutex* first = NamedMutexCreate(name.c_str());
  NamedMutex* second = NamedMutexCreate(name.c_str());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  EXPECT_EQ(NamedMutexWait(first, 0), WaitResult::Signaled);
  EXPECT_EQ(NamedMutexWait(first, 0), WaitResult::Signaled);  // already its own
  EXPECT_EQ(NamedMutexWait(second, 0), WaitResult::TimedOut);

  // A waiter gets it once the holder lets go.
  WaitResult waited = WaitResult::Failed;
  std::thread waiter([&] { waited = NamedMutexWait(second, kWaitInfinite); });
  // One release is enough after two successful waits, since waiting on a mutex already held adds
  // no second hold.
  NamedMutexRelease(first);
  waiter.join();
  EXPECT_EQ(waited, WaitResult::Signaled);
  // The waiter's thread has ended, yet its object still holds the mutex.
  EXPECT_EQ(NamedMutexWait(first, 0), WaitResult::TimedOut);

  // Closing the holder frees it.
  NamedMutexClose(second);
  EXPECT_EQ(NamedMutexWait(first, 0), WaitResult::Signaled);
  NamedMutexClose(first);
  // The lock file stays in the folder after both objects are closed.
  EXPECT_EQ(access((TestHome() + "/runtime/Global_KestelTest_" + std::to_string(getpid()) +
                    "PRFMTX.lock").c_str(), F_OK), 0);

  EXPECT_EQ(NamedMutexCreate(""), nullptr);
  EXPECT_EQ(NamedMutexWait(nullptr, 0), WaitResult::Failed);
}

// Win32 levels become nice values of the thread alone; a level the system
// refuses leaves the thread as it was and one line in the debug output.
TEST(ThreadPriority, LevelsBecomeNiceValuesOrARefusalIsNoted) {
  struct Case {
    int32_t level;
    int nice;
  };
  // Raising priority first (it may be refused), then lowering it step by
  // step, which is always allowed.
  const Case cases[] = {{kThreadPriorityHighest, -10},    {kThreadPriorityAboveNormal, -5},
                        {kThreadPriorityNormal, 0},       {kThreadPriorityBelowNormal, 5},
                        {kThreadPriorityLowest, 10},      {kThreadPriorityIdle, 19}};
  const int processNice = getpriority(PRIO_PROCESS, 0);
  // A thread of its own, because a lowered priority may not be raised again; the change ends with
  // the thread.
  std::thread worker([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.level);
      DebugOutputClear();
      // Linux keeps a nice value per thread, so the worker's own thread id is asked for.
      const int before = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
      const bool granted = ThreadSetPriority(c.level);
      const int after = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
      if (granted) {
        EXPECT_EQ(after, c.nice);
        EXPECT_EQ(DebugOutputText(), "");
      } else {
        EXPECT_EQ(after, before);
        EXPECT_NE(DebugOutputText().find("refused"), std::string::npos) << DebugOutputText();
      }
    }
  });
  worker.join();
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), processNice) << "other threads keep their nice value";
}

TEST(ThreadPriority, TimeCriticalIsRealTimeWhereAllowedElseTheLowestNiceAllowed) {
  std::thread worker([] {
    DebugOutputClear();
    const bool granted = ThreadSetPriority(kThreadPriorityTimeCritical);
    const int policy = sched_getscheduler(0);
    rlimit nice{};
    getrlimit(RLIMIT_NICE, &nice);
    // RLIMIT_NICE counts upwards from nice 20: a limit of 30 allows -10. Capping at 40 keeps the
    // result at -20 or above.
    const int floor = nice.rlim_cur == RLIM_INFINITY ? -20 : 20 - int(std::min<rlim_t>(nice.rlim_cur, 40));
    const int after = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    if (policy == SCHED_FIFO) {
      EXPECT_TRUE(granted);
    } else if (granted) {
      EXPECT_TRUE(after == -20 || after == std::max(-20, floor)) << after;
    } else {
      // Expects the tests to be started at nice 0, which the new thread inherits.
      EXPECT_EQ(after, 0) << "a refused raise never lowers the thread";
      EXPECT_NE(DebugOutputText().find("refused"), std::string::npos);
    }
  });
  worker.join();
}

TEST(ThreadPriority, RenderingThreadsFlushDenormalsToZero) {
#if defined(__SSE__)
  std::thread worker([] {
    // Clears flush-to-zero (0x8000) and denormals-are-zero (0x0040), so the first product is
    // computed with denormals. The register belongs to the thread, so the other tests keep their
    // mode.
    _mm_setcsr(_mm_getcsr() & ~0x8040u);
    // Volatile makes the product be computed at run time, under the current mode. 1e-30 * 1e-10 is
    // 1e-40, below the smallest normal float of about 1.2e-38 but not zero.
    volatile float tiny = 1e-30f;
    EXPECT_NE(tiny * 1e-10f, 0.0f) << "a denormal result before";
    SetFlushToZero();
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);
    EXPECT_EQ(tiny * 1e-10f, 0.0f);
    SetFlushToZero();  // both bits already set: nothing changes
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);
  });
  worker.join();
#endif
}

TEST(DebugOutput, EveryCallIsOneLineKeptForTests) {
  DebugOutputClear();
  OutputDebugStringA("first");
  OutputDebugStringA("second\n");
  // Null adds no line at all, while a text that already ends in a newline gets no second one.
  OutputDebugStringA(nullptr);
  EXPECT_EQ(DebugOutputText(), "first\nsecond\n");
  DebugOutputClear();
  EXPECT_EQ(DebugOutputText(), "");
  const std::string line(1000, 'x');
  // A hundred lines of 1001 bytes make 100100, well over the 65536 allowed, so old text has to go.
  for (int i = 0; i < 100; ++i) OutputDebugStringA(line.c_str());
  EXPECT_LE(DebugOutputText().size(), 64u * 1024u) << "the buffer stays bounded";
  // 1002 bytes are the newline ending the line before, the 1000 letters and their own newline: the
  // latest line is kept whole.
  EXPECT_EQ(DebugOutputText().substr(DebugOutputText().size() - 1002), "\n" + line + "\n");
  DebugOutputClear();
}

}  // namespace
