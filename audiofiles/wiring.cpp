// Every slot the audio files subsystem fills, by name.
#include "audiofiles/wiring.h"

#include "audiofiles/audio_headers.h"
#include "model/audiofiles_hooks.h"

void WireAudioFiles() {
  gAudioFilesHooks.WriteAudioFileHeader = WriteHeaderForFormatRecord;
}
