// Sound devices that come, go or change, as udev announces them for its
// "sound" subsystem: a monitor on a thread of its own hands each event to
// the calls its owner gives. Tests feed it from a source of their own.
#pragma once
#include <cstddef>

enum class SoundDeviceEvent { kAdded, kRemoved, kChanged };

// Filled by the owner; run on the monitor's thread, so each must be safe
// there. Idle runs after each event and each wake (WakeSoundDeviceMonitor);
// when it answers true (it could not look yet) it runs again within
// kSoundMonitorRetryMs. Otherwise the monitor sleeps until the next event
// or wake: an idle program is not woken for nothing.
struct SoundDeviceCalls {
  void (*Event)(SoundDeviceEvent event, const char* device);
  bool (*Idle)();  // may be null
};
constexpr int kSoundMonitorRetryMs = 100;
// The timeout Next is given for a wait without a limit.
constexpr int kSoundMonitorNoTimeout = -1;

// Where events come from: Next waits at most `timeoutMs` (without a limit
// for kSoundMonitorNoTimeout) for one and says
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
// Has the running monitor run Idle soon (none running: nothing). Safe on
// any thread, JACK's real-time one and a shutdown callback among them: it
// takes no lock and allocates nothing beyond what the source's Wake does.
void WakeSoundDeviceMonitor();
