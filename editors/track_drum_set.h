// A track's drum set, a block owned by its track, as the song model frees it.
#pragma once

// Frees the current track's drum set and clears its has-drum-set bit.
void DisposeTrackDrumSet();
