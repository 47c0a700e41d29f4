// Which of the program's threads is running: each thread names its own role
// when it starts (the user-interface thread in main, the MIDI clock at the
// top of its timer callback, an audio driver in its callback), so that the
// slots meant for the clock or an audio thread can check, in debug builds,
// that the user-interface thread never runs them. Naming and asking touch
// one thread-local byte: no allocation, no lock, safe on every thread.
#pragma once
#include <cstdint>

enum class ThreadRole : uint8_t { kUnnamed, kUserInterface, kClock, kAudio };

// Any thread: names the calling thread's role; the role it had before.
ThreadRole SetThreadRole(ThreadRole role);
ThreadRole CurrentThreadRole();

// Names the calling thread's role for one scope, as a callback that may
// also run on a caller's thread (a timer stepped by hand) does.
class ThreadRoleScope {
 public:
  explicit ThreadRoleScope(ThreadRole role) : previous_(SetThreadRole(role)) {}
  ~ThreadRoleScope() { SetThreadRole(previous_); }
  ThreadRoleScope(const ThreadRoleScope&) = delete;
  ThreadRoleScope& operator=(const ThreadRoleScope&) = delete;

 private:
  ThreadRole previous_;
};

// At the top of a slot that only the clock (or an audio) thread calls: in a
// debug build, aborts with the slot's name when the user-interface thread
// runs it. A thread that named no role (a test's own) passes.
#ifdef NDEBUG
inline void AssertOnClockThread(const char*) {}
#else
void AssertOnClockThread(const char* slot);
#endif
