// PortAudio as this program starts it: its JACK clients are named "Kestel"
// (ports "Kestel:out_0", "Kestel:in_0" ...), libjack never starts a server
// of its own unless the user asked for that, and neither alsa-lib nor
// libjack prints anything: their messages go to the debug output.
//
// PortAudio's JACK host API opens a JACK client at initialisation and calls
// into it when a stream opens, stops or closes and at termination. Those
// calls hold the lock of the process's JACK clients, so that no other open
// lets libjack delete that client (as it does with every client of a server
// that has gone) while PortAudio is inside it.
//
// Once its JACK server has ended under a running stream, PortAudio can
// neither stop that stream nor end (each waits ten minutes for a cycle of
// the gone server). That instance is then left as it is, never called
// again, and the next start loads a fresh copy of the library beside it:
// so every PortAudio call of the program goes through PortAudio().
#pragma once
#include <portaudio.h>

// The PortAudio instance in use, as a table of its calls.
struct PortAudioCalls {
  decltype(&Pa_GetDeviceCount) GetDeviceCount;
  decltype(&Pa_GetDeviceInfo) GetDeviceInfo;
  decltype(&Pa_GetHostApiInfo) GetHostApiInfo;
  decltype(&Pa_HostApiTypeIdToHostApiIndex) HostApiTypeIdToHostApiIndex;
  decltype(&Pa_HostApiDeviceIndexToDeviceIndex) HostApiDeviceIndexToDeviceIndex;
  decltype(&Pa_IsFormatSupported) IsFormatSupported;
  decltype(&Pa_GetErrorText) GetErrorText;
  decltype(&Pa_GetVersionText) GetVersionText;
  decltype(&Pa_IsStreamActive) IsStreamActive;
  decltype(&Pa_IsStreamStopped) IsStreamStopped;
  decltype(&Pa_GetStreamInfo) GetStreamInfo;
  // Reached through the PortAudio* procedures below only.
  decltype(&Pa_Initialize) Initialize;
  decltype(&Pa_Terminate) Terminate;
  decltype(&Pa_OpenStream) OpenStream;
  decltype(&Pa_StartStream) StartStream;
  decltype(&Pa_StopStream) StopStream;
  decltype(&Pa_CloseStream) CloseStream;
  PaError (*SetJackClientName)(const char* name);
};
const PortAudioCalls& PortAudio();

// Pa_Initialize with that set-up first; PortAudio's status.
PaError PortAudioInitialize();
PaError PortAudioTerminate();
// Whether the JACK server PortAudio connected to has ended since. Then
// PortAudio's JACK client must not be called again: stopping or closing a
// stream of it waits minutes for a cycle that never comes, and once any
// other client opens, libjack has deleted it. Lock-free.
bool PortAudioJackServerGone();
// The same for a thread that must never wait on PortAudio's calls nor race
// its set-up: false when another thread is inside one (ask again later),
// else true with the answer in *gone.
bool PortAudioLookForJackEnd(bool* gone);
// Leaves the instance in use (initialised, its JACK server gone) for good
// and makes a fresh copy of the library the one in use, not yet
// initialised. False when no copy could be loaded, or when the run has
// used up the copies it may load (each keeps what the left instance held):
// PortAudio then stays as it was.
bool PortAudioReplaceStranded();
// Copies of the library a run may load in all.
constexpr int kPortAudioCopyLimit = 8;
PaError PortAudioOpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                            double rate, unsigned long frames, PaStreamCallback* callback, void* userData);
PaError PortAudioStartStream(PaStream* stream);
PaError PortAudioStopStream(PaStream* stream);
PaError PortAudioCloseStream(PaStream* stream);
