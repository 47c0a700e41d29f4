// The audio device's clock, as the MIDI clock follows it in audio sync: the
// driver's stream callback publishes where its output has got to and the
// rate it plays at; the followers (AudioClockSyncHandler, on the MIDI clock
// thread) read them. The clock is declared here, beside the MIDI clock,
// because the audio engine sits above the MIDI engine and writes into it.
#pragma once
#include <atomic>
#include <cstdint>

struct AudioClockSource {
  // The run's frame at the end of the last block handed to the device,
  // counted as the engine counts gPositionOffset64: negative during the
  // drivers' latency lead.
  std::atomic<int64_t> samplePosition;
  // The device's rate; 0 while no device plays a run, when the followers
  // wait.
  std::atomic<float> sampleRate;
};
extern AudioClockSource gAudioClock;
