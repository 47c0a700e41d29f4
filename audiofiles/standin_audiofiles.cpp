// The stand-ins in audiofiles/ for the routines and slots audiofiles/ will own; each
// part says what it answers until then.
#include "audiofiles/audio_edit_commands.h"
#include "audiofiles/audio_service.h"
#include "audiofiles/jukebox_files.h"
#include "audiofiles/track_audio.h"

uint8_t gFloatingClick = 0;

uint8_t gZeroCrossingMode = 0;

// The jukebox's play state, kept here for the layers below the jukebox
// that read it (the service pass, the device watcher).
int32_t gJukeboxPlayState = 0;

// STAND-IN(audiofiles): no audio preview runs.
int64_t gAudioPreviewPosition = 0;
