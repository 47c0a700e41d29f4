// What the undo store keeps of plug-in hosting: the placements of the
// plug-in editor windows and the state chunks of the tracks' soft-synth
// plug-ins. No plug-in host runs in this build: with no editor window open
// there is nothing to capture (the slot stays 0), a held handle is put back
// unchanged, and no track has a plug-in whose state could be saved.
#pragma once
#include <cstdint>

#include "model/section.h"
#include "platform/types.h"

void CapturePluginWindowPlacements(Handle* slot);
// Per selected track (a ForEachTrackRecord routine, data a Handle*):
// appends the state chunk of the track's soft-synth plug-in to the handle.
int32_t SavePluginStateForUndo(void* data, Track* track);
// Hands saved state chunks back to the plug-ins they came from.
void RestorePluginStateFromUndo(Handle state);
