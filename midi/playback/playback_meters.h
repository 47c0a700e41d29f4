// The track activity meters shown while playing: a level per visible track
// from its input or from what it plays.
#pragma once
#include <cstdint>


void DrawTrackMeters();
// Left and right level 0..127 of the current track.
void TrackMeterLevel(int32_t* left, int32_t* right);
// The velocity of the last note the current track played before its play
// tick, or 0 when that note ended more than a sixteenth before it.
int32_t LastNoteVelocity();
