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
#pragma once
#include <portaudio.h>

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
PaError PortAudioOpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                            double rate, unsigned long frames, PaStreamCallback* callback, void* userData);
PaError PortAudioStartStream(PaStream* stream);
PaError PortAudioStopStream(PaStream* stream);
PaError PortAudioCloseStream(PaStream* stream);
