// What the service pass reads of the audio files and the jukebox: whether
// the jukebox plays, where an audio preview stands, and whether waveform
// overviews are being built.
#pragma once
#include <cstdint>

// 1 while the jukebox plays.
extern int32_t gJukeboxPlayState;
// The sample position of the audio preview that plays; 0 when none plays.
extern int64_t gAudioPreviewPosition;
// True while the overview builder works on a track's waveform overview.
bool IsOverviewBuildRunning();
