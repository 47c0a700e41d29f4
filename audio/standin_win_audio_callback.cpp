// STAND-IN(audio stream callback): the engine step, the rendering of the
// device buffer and the capture of inputs come with the stream callback.
// Until then every buffer is silence, a started engine moves on to pre-roll
// (3 to 4) and stays there, and the in-callback byte is kept as the real step keeps it,
// so that a stop waits for a callback in progress.
#include <cstring>

#include "audio/win_audio_driver.h"

namespace {

void WriteSilence(void* output, unsigned long frames) {
  if (output == nullptr) return;
  const int32_t bytes = PaBytesPerSample(gWinAudio.output.sampleFormat) * gWinAudio.output.channelCount;
  std::memset(output, 0, size_t(frames) * size_t(bytes));
}

}  // namespace

int OnWinAudioInput(const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void*) {
  return paContinue;
}

int OnWinAudioOutput(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                     PaStreamCallbackFlags, void*) {
  gWinAudio.inCallback.fetch_add(1);
  int32_t started = kWinAudioStarted;
  gWinAudioState.compare_exchange_strong(started, kWinAudioPreroll);
  WriteSilence(output, frames);
  gWinAudio.inCallback.fetch_sub(1);
  return paContinue;
}

int OnWinAudioStream(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                     PaStreamCallbackFlags flags, void* userData) {
  OnWinAudioInput(input, nullptr, frames, time, flags, userData);
  return OnWinAudioOutput(nullptr, output, frames, time, flags, userData);
}
