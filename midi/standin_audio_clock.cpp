// STAND-IN(audio): the audio clock's followers until the audio engine fills
// gAudioClock at start-up. No audio driver provides a clock yet: the
// followers hold the engine waiting (a large negative owed count) until a
// position arrives, which never happens.
#include "midi/audio_clock_hooks.h"

#include "midi/midi_clock.h"
#include "model/audio_hooks.h"

namespace {

void AudioClockSyncHandlerStandIn() { gTicksBehind.store(kWaitForSource); }

void AudioClockStartHandlerStandIn() {
  gTicksBehind.store(kWaitForSource);
  gAudioEngine.StartActiveDrivers();
  gMidiTimer.syncTickHandler.store(gAudioClock.AudioClockSyncHandler);
}

}  // namespace

AudioClockHooks gAudioClock = {AudioClockStartHandlerStandIn, AudioClockSyncHandlerStandIn};
