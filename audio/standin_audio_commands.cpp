// STAND-IN(audio): no audio engine exists yet: rendering, freezing, ReWire
// and the audio setup do nothing, and ReWire stays off.
#include "audio/audio_commands.h"

uint8_t gRewireState = 0;
int16_t gRewireDevice = -1;
void* gRewireDeviceHandle = nullptr;
WorkerThread* gDiskWorker = nullptr;

void RunRenderToFile(int16_t) {}
void NormalizeMixerFaders() {}
void ThawTrack() {}
void StopWorkerThread(WorkerThread*) {}
void RewireCommand(int16_t) {}
void RunDigitalAudioDialog() {}
