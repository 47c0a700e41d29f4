#include "platform/portaudio_host.h"

#include <alsa/asoundlib.h>
#include <pa_jack.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/debug_output.h"
#include "platform/midi_jack.h"

namespace {

void AlsaMessage(const char* file, int line, const char* function, int err, const char* format, ...) {
  char text[512];
  int used = std::snprintf(text, sizeof text, "alsa-lib %s:%d %s: ", file != nullptr ? file : "?", line,
                           function != nullptr ? function : "?");
  if (used < 0 || used >= int(sizeof text)) used = 0;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text + used, sizeof text - size_t(used), format, arguments);
  va_end(arguments);
  if (err != 0) {
    const size_t length = std::strlen(text);
    std::snprintf(text + length, sizeof text - length, " (%s)", snd_strerror(err));
  }
  OutputDebugStringA(text);
}

using JackGuard = std::lock_guard<std::recursive_mutex>;

// PortAudio's own JACK client cannot be asked whether its server is still
// there; a client of ours opened beside it hears the end of the same server.
midi_layer::JackClient& Watcher() {
  static auto* watcher = new midi_layer::JackClient;
  return *watcher;
}
std::atomic<bool> gJackWatched{false};

void RouteLibraryMessages() {
  snd_lib_error_set_handler(AlsaMessage);
  midi_layer::RouteJackMessages();
}

}  // namespace

PaError PortAudioInitialize() {
  // Without a running server the devices are simply not there: a server
  // started behind the user's back would take the sound card from others.
  setenv("JACK_NO_START_SERVER", "1", 0);
  JackGuard guard(midi_layer::JackClientLock());
  RouteLibraryMessages();
  PaJack_SetClientName("Kestel");
  const PaError status = Pa_Initialize();
  // The JACK host API sets libjack's error function of its own.
  RouteLibraryMessages();
  if (status == paNoError) gJackWatched = Watcher().Open("Kestel-watch");
  return status;
}

PaError PortAudioTerminate() {
  JackGuard guard(midi_layer::JackClientLock());
  const PaError status = Pa_Terminate();
  Watcher().Close();
  gJackWatched = false;
  return status;
}

bool PortAudioJackServerGone() { return gJackWatched.load() && !Watcher().Alive(); }

bool PortAudioLookForJackEnd(bool* gone) {
  std::unique_lock<std::recursive_mutex> guard(midi_layer::JackClientLock(), std::try_to_lock);
  if (!guard.owns_lock()) return false;
  *gone = PortAudioJackServerGone();
  return true;
}

PaError PortAudioOpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                            double rate, unsigned long frames, PaStreamCallback* callback, void* userData) {
  JackGuard guard(midi_layer::JackClientLock());
  return Pa_OpenStream(stream, input, output, rate, frames, paNoFlag, callback, userData);
}

PaError PortAudioStartStream(PaStream* stream) {
  JackGuard guard(midi_layer::JackClientLock());
  return Pa_StartStream(stream);
}

PaError PortAudioStopStream(PaStream* stream) {
  JackGuard guard(midi_layer::JackClientLock());
  return Pa_StopStream(stream);
}

PaError PortAudioCloseStream(PaStream* stream) {
  JackGuard guard(midi_layer::JackClientLock());
  return Pa_CloseStream(stream);
}
