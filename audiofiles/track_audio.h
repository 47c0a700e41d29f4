// A track's audio data as the audio files subsystem keeps it.
// User-interface thread only.
#pragma once
#include "platform/types.h"

struct Track;

// The audio data of the track (the current track for null); 0 when it has
// none.
Handle GetTrackAudioData(Track* track);
