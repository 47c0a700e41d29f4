// The calling thread's role, one thread-local byte.
#include "core/thread_roles.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Keeps one role for each thread, kUnnamed until set; setting it returns the previous role for a
// later restore, and the debug assertion reads it to decide whether to abort.
thread_local ThreadRole tRole = ThreadRole::kUnnamed;

}  // namespace

ThreadRole SetThreadRole(ThreadRole role) {
  const ThreadRole previous = tRole;
  tRole = role;
  return previous;
}

ThreadRole CurrentThreadRole() { return tRole; }

#ifndef NDEBUG
void AssertOnClockThread(const char* slot) {
  if (tRole != ThreadRole::kUserInterface) return;
  std::fprintf(stderr, "kestel: %s runs on the clock thread only, called on the user-interface thread\n", slot);
  std::abort();
}
#endif
