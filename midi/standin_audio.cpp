// STAND-IN(audio): the audio clock's followers until the audio engine fills
// gAudioClock at start-up. No audio driver provides a clock yet: the
// followers hold the engine waiting (a large negative owed count) until a
// position arrives, which never happens.
#include "core/hook_slots.h"
#include "core/thread_roles.h"
#include "midi/clock/audio_clock_hooks.h"

#include "midi/clock/midi_clock.h"
#include "model/audio_hooks.h"

namespace {

void AudioClockSyncHandlerStandIn() {
  AssertOnClockThread("AudioClockSyncHandler");
  gTicksBehind.store(kWaitForSource);
}

void AudioClockStartHandlerStandIn() {
  AssertOnClockThread("AudioClockStartHandler");
  gTicksBehind.store(kWaitForSource);
  gAudioEngine.StartActiveDrivers();
  gMidiTimer.syncTickHandler.store(gAudioClock.AudioClockSyncHandler);
}

constexpr auto kAudioClockSlots = [](auto&& slot) {
  slot("AudioClockStartHandler", &AudioClockHooks::AudioClockStartHandler, AudioClockStartHandlerStandIn);
  slot("AudioClockSyncHandler", &AudioClockHooks::AudioClockSyncHandler, AudioClockSyncHandlerStandIn);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(AudioClockHooks, gAudioClock, kAudioClockSlots);
