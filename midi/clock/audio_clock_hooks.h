// What synced play asks of the audio engine: the followers of the audio
// clock (a digital-audio device's sample position), which the clock installs
// as its sync tick handler. They step the MIDI clock's own counters, so the
// record is declared here beside the clock rather than with the engine's
// gAudioEngine (model/audio_hooks.h); the audio engine fills it at start-up.
// Until then the defaults answer (see midi/standin_audio.cpp). The
// MIDI clock thread calls both entries: they never allocate or wait.
#pragma once

struct AudioClockHooks {
  // Clock thread. First step of audio sync: the engine waits, the drivers with a clock
  // start, and AudioClockSyncHandler takes over.
  void (*AudioClockStartHandler)();
  // Clock thread. Follows the audio driver's sample position.
  void (*AudioClockSyncHandler)();
};
extern AudioClockHooks gAudioClock;
