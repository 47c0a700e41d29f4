// What the song model asks of the rhythm and lead generator.
#pragma once
#include "platform/types.h"

// Detaches a generator state (or the current track's when 0) from its track.
void ResetTrackGenerator(Handle state);
