// No audio engine in this build: nothing starts, nothing runs. Stopping it
// still reports the pending engine error, which is how the user learns why
// playback stopped.
#include "audio/audio_engine.h"

#include "midi/transport_state.h"
#include "core/ui_hooks.h"
#include "model/play_state.h"

OSErr StartAudioEngine(int32_t, const PositionRecord*, const PositionRecord*, int32_t) { return 0; }

void StopAudioEngine(bool, bool) {
  const OSErr error = TakeEngineError();
  if (error != 0) {
    gPlaying = 0;
    gUserInterface.ShowErrorAlert(error);
  }
}

OSErr StartActiveDrivers() { return 0; }
int32_t AudioEngineMode() { return -1; }
bool AudioChannelNodesExist() { return false; }
bool AudioPrimingAllowed() { return false; }
bool ActiveDriverHasClock() { return false; }
float AudioDeviceSampleRate() { return 44100.0f; }
uint8_t AudioDriverTypeInUse() { return 0; }
bool AudioEngineMulticore() { return false; }
int32_t AudioEngineBusyIndex() { return -1; }
bool WaitForRenderDone(uint32_t) { return true; }
void AudioTrackEditNotify(int32_t, uint8_t) {}
