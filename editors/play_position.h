// Where a track stands in its own time while the song plays: a looping
// track repeats its loop, so its position runs apart from the song's.
#pragma once
#include <cstdint>

struct Track;

// The track's own play tick (0 before it played).
int32_t GetTrackPlayPosition(const Track* track);
