// Every slot the audio files subsystem fills, by name.
#include "audiofiles/wiring.h"

#include "audiofiles/track_audio.h"
#include "model/audiofiles_hooks.h"

void WireAudioFiles() {
  gAudioFilesHooks.IsCurrentTrackAudio = [] { return IsCurrentTrackAudio(nullptr); };
  gAudioFilesHooks.GetCurrentAudioData = GetCurrentAudioData;
  gAudioFilesHooks.SetAudioNodeFlags = [](Handle, uint8_t playFlags) { SetAudioNodeFlags(nullptr, playFlags); };
}
