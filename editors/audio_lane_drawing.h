// The graphic editor's audio lane: the track's waveform over the editor's
// time view. User-interface thread only.
#pragma once

#include "platform/draw/port.h"

struct Track;

// Draws the track's audio into the lane at the editor's zoom, with a frame
// and the name of each region over it, and a stereo track's channel letters
// in the header strip left of it (nothing for a track without audio, and no
// waveform yet while the axis counts sample frames).
void PaintAudioLane(const Track* track, const Rect& lane);
