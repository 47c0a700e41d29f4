// STAND-IN(audiofiles): nothing plays in the jukebox, no audio preview runs
// and no waveform overview is built.
#include "audiofiles/audio_service.h"

int32_t gJukeboxPlayState = 0;
int64_t gAudioPreviewPosition = 0;
bool IsOverviewBuildRunning() { return false; }
