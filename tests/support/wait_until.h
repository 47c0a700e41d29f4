// Waiting in tests for something another thread does: the condition is
// looked at every millisecond up to a bound, so a test waits only as long as
// it must and a condition that never comes fails the test instead of hanging
// it. Whatever the condition reads from another thread, it reads through an
// atomic or a lock.
#pragma once
#include <chrono>
#include <thread>

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
