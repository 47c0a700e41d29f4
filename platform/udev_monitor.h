// Sound devices that come, go or change, as udev announces them for its
// "sound" subsystem: a monitor on a thread of its own hands each event to
// the calls its owner gives. Tests feed it from a source of their own.
#pragma once
#include <cstddef>

enum class SoundDeviceEvent { kAdded, kRemoved, kChanged };

// Filled by the owner; run on the monitor's thread, so each must be safe
// there. Idle runs after each event and at least every kSoundMonitorWakeMs
// without one.
struct SoundDeviceCalls {
  void (*Event)(SoundDeviceEvent event, const char* device);
  void (*Idle)();  // may be null
};
constexpr int kSoundMonitorWakeMs = 100;

// Where events come from: Next waits at most `timeoutMs` for one and says
// whether one came, with its kind and device path (NUL-terminated in
// `room` bytes). Wake, called from the thread that stops the monitor, ends
// the wait Next is in, or the next one it starts, at once (returning false),
// so that a stop never waits out a timeout.
struct SoundEventSource {
  bool (*Next)(void* state, int timeoutMs, SoundDeviceEvent* event, char* device, size_t room);
  void* state;
  void (*Wake)(void* state);
};

// Starts the monitor over udev; false (and no thread) when udev cannot be
// reached. One monitor at a time: a running one is stopped first.
bool StartSoundDeviceMonitor(const SoundDeviceCalls& calls);
bool StartSoundDeviceMonitorOn(const SoundEventSource& source, const SoundDeviceCalls& calls);
// Returns once the thread has ended: no call runs after it.
void StopSoundDeviceMonitor();
bool SoundDeviceMonitorRunning();
