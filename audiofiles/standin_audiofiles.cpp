// STAND-IN(audiofiles): there is no jukebox yet; the opener reports that
// the file was not opened. No file manager is asked to show anything: the
// paths are only noted. A track's audio data is what the model's audio
// hooks give for the current track.
#include "audiofiles/standin_audiofiles.h"

#include "audiofiles/jukebox_files.h"
#include "audiofiles/track_audio.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"

uint8_t gFloatingClick = 0;

OSErr OpenJukeboxFile(const FileSpec*) { return kErrUnimplemented; }

std::vector<std::string>& PathsShownInExplorer() {
  static std::vector<std::string> paths;
  return paths;
}

void ShowInExplorer(const char* path) { PathsShownInExplorer().emplace_back(path != nullptr ? path : ""); }

Handle GetTrackAudioData(Track* track) {
  return track == nullptr || track == gCurrentTrack ? gAudioFiles.GetCurrentAudioData() : 0;
}
