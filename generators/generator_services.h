// What the song model asks of the rhythm and lead generator.
#pragma once
#include "platform/types.h"

// Detaches a generator state (or the current track's when 0) from its track.
void ResetTrackGenerator(Handle state);
// Before a generated track changes: asks whether its generated data stays.
// No generator runs in this build, so no track is generated and nothing is
// asked.
void ConfirmGeneratorTrackChange();
