// A stand-in for udev's sound device events: the test queues events, the
// sound device monitor's thread takes them one by one through Next.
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
  SoundEventSource Source() { return SoundEventSource{Next, this}; }

 private:
  static bool Next(void* state, int timeoutMs, SoundDeviceEvent* event, char* device, size_t room) {
    auto* self = static_cast<FakeSoundEvents*>(state);
    std::unique_lock<std::mutex> guard(self->lock_);
    if (!self->ready_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [self] { return !self->queue_.empty(); }))
      return false;
    *event = self->queue_.front().first;
    std::snprintf(device, room, "%s", self->queue_.front().second.c_str());
    self->queue_.pop_front();
    return true;
  }

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<std::pair<SoundDeviceEvent, std::string>> queue_;
};
