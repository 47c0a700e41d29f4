// No audio driver provides a clock in this build: the followers hold the
// engine waiting (a large negative owed count) until a position arrives,
// which never happens.
#include "midi/time_base_followers.h"

#include "midi/midi_clock.h"
#include "model/audio_hooks.h"

namespace {
constexpr int16_t kWaitForSource = -1000;
}

void AudioClockStartHandler() {
  gTicksBehind.store(kWaitForSource);
  gAudioEngine.StartActiveDrivers();
  gMidiTimer.syncTickHandler.store(AudioClockSyncHandler);
}

void AudioClockSyncHandler() { gTicksBehind.store(kWaitForSource); }
