// Where a track's output goes, as the menus and the model ask it.
// User-interface thread only.
#pragma once

// True when the current track is an audio track or routed like one.
bool IsCurrentTrackAudioOrRouted();
