// No audio driver provides a clock in this build: the followers hold the
// engine waiting (a large negative owed count) until a position arrives,
// which never happens.
#include "midi/time_base_followers.h"

#include "audio/audio_engine.h"
#include "midi/midi_clock.h"

namespace {
constexpr int16_t kWaitForSource = -1000;
}

void AudioClockStartHandler() {
  gTicksBehind.store(kWaitForSource);
  StartActiveDrivers();
  gMidiTimer.syncTickHandler.store(AudioClockSyncHandler);
}

void AudioClockSyncHandler() { gTicksBehind.store(kWaitForSource); }
