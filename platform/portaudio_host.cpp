#include "platform/portaudio_host.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pa_jack.h>
#include <sys/mman.h>
#include <unistd.h>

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

// In the order of the table's fields.
const PortAudioCalls kLinkedCalls{Pa_GetDeviceCount,
                                  Pa_GetDeviceInfo,
                                  Pa_GetHostApiInfo,
                                  Pa_HostApiTypeIdToHostApiIndex,
                                  Pa_HostApiDeviceIndexToDeviceIndex,
                                  Pa_IsFormatSupported,
                                  Pa_GetErrorText,
                                  Pa_GetVersionText,
                                  Pa_IsStreamActive,
                                  Pa_IsStreamStopped,
                                  Pa_GetStreamInfo,
                                  Pa_Initialize,
                                  Pa_Terminate,
                                  Pa_OpenStream,
                                  Pa_StartStream,
                                  Pa_StopStream,
                                  Pa_CloseStream,
                                  PaJack_SetClientName};
// The copies loaded so far; the one in use changes only while no instance
// is initialised, on the user-interface thread.
PortAudioCalls gCopies[kPortAudioCopyLimit];
int gCopiesLoaded = 0;
std::atomic<const PortAudioCalls*> gInUse{&kLinkedCalls};

constexpr char kLibraryName[] = "libportaudio.so.2";

template <typename Call>
bool Resolve(void* library, const char* name, Call* call) {
  *call = reinterpret_cast<Call>(dlsym(library, name));
  return *call != nullptr;
}

bool ResolveCalls(void* library, PortAudioCalls* calls) {
  return Resolve(library, "Pa_GetDeviceCount", &calls->GetDeviceCount) &&
         Resolve(library, "Pa_GetDeviceInfo", &calls->GetDeviceInfo) &&
         Resolve(library, "Pa_GetHostApiInfo", &calls->GetHostApiInfo) &&
         Resolve(library, "Pa_HostApiTypeIdToHostApiIndex", &calls->HostApiTypeIdToHostApiIndex) &&
         Resolve(library, "Pa_HostApiDeviceIndexToDeviceIndex", &calls->HostApiDeviceIndexToDeviceIndex) &&
         Resolve(library, "Pa_IsFormatSupported", &calls->IsFormatSupported) &&
         Resolve(library, "Pa_GetErrorText", &calls->GetErrorText) &&
         Resolve(library, "Pa_GetVersionText", &calls->GetVersionText) &&
         Resolve(library, "Pa_IsStreamActive", &calls->IsStreamActive) &&
         Resolve(library, "Pa_IsStreamStopped", &calls->IsStreamStopped) &&
         Resolve(library, "Pa_GetStreamInfo", &calls->GetStreamInfo) &&
         Resolve(library, "Pa_Initialize", &calls->Initialize) && Resolve(library, "Pa_Terminate", &calls->Terminate) &&
         Resolve(library, "Pa_OpenStream", &calls->OpenStream) &&
         Resolve(library, "Pa_StartStream", &calls->StartStream) &&
         Resolve(library, "Pa_StopStream", &calls->StopStream) &&
         Resolve(library, "Pa_CloseStream", &calls->CloseStream) &&
         Resolve(library, "PaJack_SetClientName", &calls->SetJackClientName);
}

// The file of the PortAudio this program is linked with; false when unknown.
bool LinkedLibraryPath(char* path, size_t room) {
  void* linked = dlopen(kLibraryName, RTLD_NOW | RTLD_NOLOAD);
  if (linked == nullptr) return false;
  link_map* map = nullptr;
  const bool found = dlinfo(linked, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
                     std::strlen(map->l_name) < room;
  if (found) std::strcpy(path, map->l_name);
  dlclose(linked);
  return found;
}

// The library's bytes in an anonymous memory file, loaded from there: to
// the loader a library of its own, with globals of its own, sharing libjack
// and alsa-lib with the rest of the process. Nothing is written to disk.
bool LoadCopy(PortAudioCalls* calls) {
  char path[4096];
  if (!LinkedLibraryPath(path, sizeof path)) return false;
  const int source = open(path, O_RDONLY | O_CLOEXEC);
  if (source < 0) return false;
  const int copy = memfd_create("kestel-portaudio", MFD_CLOEXEC);
  bool copied = copy >= 0;
  char buffer[16384];
  for (ssize_t got; copied && (got = read(source, buffer, sizeof buffer)) != 0;) {
    copied = got > 0;
    for (ssize_t put = 0; copied && put < got;) {
      const ssize_t wrote = write(copy, buffer + put, size_t(got - put));
      copied = wrote > 0;
      put += wrote;
    }
  }
  close(source);
  void* library = nullptr;
  if (copied) {
    char copyPath[64];
    std::snprintf(copyPath, sizeof copyPath, "/proc/self/fd/%d", copy);
    library = dlopen(copyPath, RTLD_NOW | RTLD_LOCAL);
  }
  if (library != nullptr && ResolveCalls(library, calls)) {
    // The descriptor stays open for the run: the loader knows a library by
    // its path, and a descriptor number used again would hand back the copy
    // loaded before.
    return true;
  }
  // Never initialised, so nothing of it is in use.
  if (library != nullptr) dlclose(library);
  if (copy >= 0) close(copy);
  return false;
}

}  // namespace

const PortAudioCalls& PortAudio() { return *gInUse.load(std::memory_order_acquire); }

bool PortAudioReplaceStranded() {
  JackGuard guard(midi_layer::JackClientLock());
  if (gCopiesLoaded >= kPortAudioCopyLimit || !LoadCopy(&gCopies[gCopiesLoaded])) return false;
  gInUse.store(&gCopies[gCopiesLoaded++], std::memory_order_release);
  // The watcher heard the old server end; the next start opens it anew.
  Watcher().Close();
  gJackWatched = false;
  return true;
}

PaError PortAudioInitialize() {
  // Without a running server the devices are simply not there: a server
  // started behind the user's back would take the sound card from others.
  setenv("JACK_NO_START_SERVER", "1", 0);
  JackGuard guard(midi_layer::JackClientLock());
  RouteLibraryMessages();
  PortAudio().SetJackClientName("Kestel");
  const PaError status = PortAudio().Initialize();
  // The JACK host API sets libjack's error function of its own.
  RouteLibraryMessages();
  // Only a JACK host API that found its server has a server to outlive:
  // without one, a watcher's open would ask libjack for the missing server
  // a second time (a thread started and stopped, and waits, at every start).
  if (status == paNoError && PortAudio().HostApiTypeIdToHostApiIndex(paJACK) >= 0)
    gJackWatched = Watcher().Open("Kestel-watch");
  return status;
}

PaError PortAudioTerminate() {
  JackGuard guard(midi_layer::JackClientLock());
  const PaError status = PortAudio().Terminate();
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
  return PortAudio().OpenStream(stream, input, output, rate, frames, paNoFlag, callback, userData);
}

PaError PortAudioStartStream(PaStream* stream) {
  JackGuard guard(midi_layer::JackClientLock());
  return PortAudio().StartStream(stream);
}

PaError PortAudioStopStream(PaStream* stream) {
  JackGuard guard(midi_layer::JackClientLock());
  return PortAudio().StopStream(stream);
}

PaError PortAudioCloseStream(PaStream* stream) {
  JackGuard guard(midi_layer::JackClientLock());
  return PortAudio().CloseStream(stream);
}
