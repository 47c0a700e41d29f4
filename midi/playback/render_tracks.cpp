// STAND-IN(midi): a track keeps no per-render state until the plug-in CPU
// report names the instances of a track's rack (after plug-in hosting), so
// there is nothing to set up before a render or to clear after it.
#include "midi/playback/render_tracks.h"

void PrepareTracksForRender(void*) {}
void ResetTracksAfterRender(void*) {}
