// The jukebox's answers to the lower layers: the song's transport and the
// engine's other users stop the jukebox through these before they take the
// audio engine; the MP3 export has its files tagged.
#include "jukebox/wiring.h"

#include "jukebox/jukebox_playback.h"
#include "jukebox/jukebox_tags.h"
#include "model/audiofiles_hooks.h"

namespace {

void StopJukeboxPlayersHook(uint8_t mask, int32_t) { StopJukeboxPlayers(mask); }

}  // namespace

void WireJukebox() {
  gAudioFilesHooks.StopJukeboxAndRefresh = StopJukeboxAndRefresh;
  gAudioFilesHooks.StopJukeboxPlayers = StopJukeboxPlayersHook;
  gAudioFilesHooks.TagExportedFile = TagExportedFile;
  gAudioFilesHooks.SelectJukeboxOutputByIndex = SelectJukeboxOutputByIndex;
}
