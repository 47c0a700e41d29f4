// A stand-in for udev's sound device events: the test queues events, the
// sound device monitor's thread takes them one by one through Next. A wait
// ends with an event, a wake or its timeout; with timeouts held, or for a
// wait without a limit, only the first two (or a guard long past any
// timeout) end it, and a wait that reaches the guard is counted.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "platform/udev_monitor.h"

class FakeSoundEvents {
 public:
  void Push(SoundDeviceEvent event, const std::string& device) {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.emplace_back(event, device);
    ready_.notify_one();
  }
  bool Empty() {
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.empty();
  }
  SoundEventSource Source() { return SoundEventSource{Next, this, Wake}; }
  // Waits then end only by an event or a wake, so that a monitor stops at
  // once only if its stop wakes the source.
  void HoldTimeouts() {
    std::lock_guard<std::mutex> guard(lock_);
    holdTimeouts_ = true;
  }
  int WaitsStarted() {
    std::lock_guard<std::mutex> guard(lock_);
    return waitsStarted_;
  }
  int WaitsPastTheGuard() {
    std::lock_guard<std::mutex> guard(lock_);
    return waitsPastTheGuard_;
  }
  // The timeout the last wait was started with.
  int LastTimeout() {
    std::lock_guard<std::mutex> guard(lock_);
    return lastTimeout_;
  }

 private:
  static bool Next(void* state, int timeoutMs, SoundDeviceEvent* event, char* device, size_t room) {
    auto* self = static_cast<FakeSoundEvents*>(state);
    std::unique_lock<std::mutex> guard(self->lock_);
    ++self->waitsStarted_;
    self->lastTimeout_ = timeoutMs;
    const bool unlimited = self->holdTimeouts_ || timeoutMs == kSoundMonitorNoTimeout;
    const auto limit = unlimited ? kHeldWaitGuard : std::chrono::milliseconds(timeoutMs);
    if (!self->ready_.wait_for(guard, limit, [self] { return !self->queue_.empty() || self->woken_; })) {
      if (unlimited) ++self->waitsPastTheGuard_;
      return false;
    }
    if (self->woken_) {
      self->woken_ = false;
      return false;
    }
    *event = self->queue_.front().first;
    std::snprintf(device, room, "%s", self->queue_.front().second.c_str());
    self->queue_.pop_front();
    return true;
  }

  static void Wake(void* state) {
    auto* self = static_cast<FakeSoundEvents*>(state);
    std::lock_guard<std::mutex> guard(self->lock_);
    self->woken_ = true;
    self->ready_.notify_one();
  }

  // Far past any wait the monitor asks for: only a missing wake reaches it.
  static constexpr std::chrono::seconds kHeldWaitGuard{30};

  std::mutex lock_;
  std::condition_variable ready_;
  bool woken_ = false;
  bool holdTimeouts_ = false;
  int waitsStarted_ = 0;
  int waitsPastTheGuard_ = 0;
  int lastTimeout_ = 0;
  std::deque<std::pair<SoundDeviceEvent, std::string>> queue_;
};
