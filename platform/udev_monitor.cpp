#include "platform/udev_monitor.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

struct Monitor {
  SoundEventSource source{};
  SoundDeviceCalls calls{};
  std::atomic<bool> stop{false};
  std::thread thread;
  // Wakes from other threads reach the source only while `accepting`; a
  // stop clears it and waits until no wake is inside the source any more,
  // so that none reaches a source (or its eventfd) that is gone.
  std::atomic<bool> accepting{false};
  std::atomic<int> waking{0};
};
Monitor gMonitor;

struct UdevSource {
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  int wake = -1;  // an eventfd polled beside the monitor's socket
};
UdevSource gUdev;

void CloseUdev() {
  if (gUdev.wake >= 0) close(gUdev.wake);
  if (gUdev.monitor != nullptr) udev_monitor_unref(gUdev.monitor);
  if (gUdev.context != nullptr) udev_unref(gUdev.context);
  gUdev = {};
}

bool OpenUdev() {
  gUdev.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (gUdev.wake < 0) return false;
  gUdev.context = udev_new();
  if (gUdev.context != nullptr) gUdev.monitor = udev_monitor_new_from_netlink(gUdev.context, "udev");
  if (gUdev.monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(gUdev.monitor, "sound", nullptr) < 0 ||
      udev_monitor_enable_receiving(gUdev.monitor) < 0) {
    CloseUdev();
    return false;
  }
  return true;
}

// Actions other than these three (bind, unbind, move...) say nothing new
// about the devices that can be opened.
bool EventOfAction(const char* action, SoundDeviceEvent* event) {
  if (action == nullptr) return false;
  if (std::strcmp(action, "add") == 0) *event = SoundDeviceEvent::kAdded;
  else if (std::strcmp(action, "remove") == 0) *event = SoundDeviceEvent::kRemoved;
  else if (std::strcmp(action, "change") == 0) *event = SoundDeviceEvent::kChanged;
  else return false;
  return true;
}

bool NextUdevEvent(void* state, int timeoutMs, SoundDeviceEvent* event, char* device, size_t room) {
  auto* source = static_cast<UdevSource*>(state);
  pollfd ready[] = {{udev_monitor_get_fd(source->monitor), POLLIN, 0}, {source->wake, POLLIN, 0}};
  if (poll(ready, 2, timeoutMs) <= 0) return false;
  if (ready[1].revents != 0) {
    eventfd_t count = 0;
    eventfd_read(source->wake, &count);
    return false;
  }
  udev_device* changed = udev_monitor_receive_device(source->monitor);
  if (changed == nullptr) return false;
  const bool known = EventOfAction(udev_device_get_action(changed), event);
  const char* path = udev_device_get_syspath(changed);
  std::snprintf(device, room, "%s", path != nullptr ? path : "");
  udev_device_unref(changed);
  return known;
}

void WakeUdevWait(void* state) { eventfd_write(static_cast<UdevSource*>(state)->wake, 1); }

void Run() {
  char device[512];
  bool again = gMonitor.calls.Idle != nullptr && gMonitor.calls.Idle();
  while (!gMonitor.stop.load()) {
    SoundDeviceEvent event;
    const int timeout = again ? kSoundMonitorRetryMs : kSoundMonitorNoTimeout;
    if (gMonitor.source.Next(gMonitor.source.state, timeout, &event, device, sizeof device))
      gMonitor.calls.Event(event, device);
    again = gMonitor.calls.Idle != nullptr && gMonitor.calls.Idle();
  }
}

void StartThread(const SoundEventSource& source, const SoundDeviceCalls& calls) {
  gMonitor.source = source;
  gMonitor.calls = calls;
  gMonitor.stop.store(false);
  gMonitor.thread = std::thread(Run);
  gMonitor.accepting.store(true);
}

}  // namespace

bool StartSoundDeviceMonitorOn(const SoundEventSource& source, const SoundDeviceCalls& calls) {
  StopSoundDeviceMonitor();
  StartThread(source, calls);
  return true;
}

bool StartSoundDeviceMonitor(const SoundDeviceCalls& calls) {
  StopSoundDeviceMonitor();
  if (!OpenUdev()) return false;
  StartThread(SoundEventSource{NextUdevEvent, &gUdev, WakeUdevWait}, calls);
  return true;
}

void StopSoundDeviceMonitor() {
  gMonitor.accepting.store(false);
  while (gMonitor.waking.load() != 0) std::this_thread::yield();
  if (gMonitor.thread.joinable()) {
    gMonitor.stop.store(true);
    gMonitor.source.Wake(gMonitor.source.state);
    gMonitor.thread.join();
  }
  CloseUdev();
}

bool SoundDeviceMonitorRunning() { return gMonitor.thread.joinable(); }

void WakeSoundDeviceMonitor() {
  // Counted in before `accepting` is read: a stop either sees the count or
  // has cleared `accepting` before it is read here.
  gMonitor.waking.fetch_add(1);
  if (gMonitor.accepting.load()) gMonitor.source.Wake(gMonitor.source.state);
  gMonitor.waking.fetch_sub(1);
}
