// STAND-IN(audiofiles): there is no jukebox yet; the opener reports that
// the file was not opened.
#include "audiofiles/audio_service.h"
#include "audiofiles/jukebox_files.h"

OSErr OpenJukeboxFile(const FileSpec*) { return kErrUnimplemented; }

// Nothing plays in the jukebox, no preview runs and no overview is built.
int32_t gJukeboxPlayState = 0;
int64_t gAudioPreviewPosition = 0;
bool IsOverviewBuildRunning() { return false; }
