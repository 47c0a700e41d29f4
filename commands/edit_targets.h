// What Clear and Select All do in the windows that keep their own lists:
// the Section Event Editor's conductor events, the Remote Control window's
// entries, the mixer's aux channels, the effects rack and the jukebox. The
// windows own these routines; the Edit menu calls them when such a window
// is in front.
#pragma once
#include <cstdint>

// The Section Event Editor's selected conductor events, in one undo step.
void ClearSelectedConductorEvents();
// The Remote Control window's entries (the undo history is dropped).
void ClearRemoteControlEntries();
// The mixer's selected aux channels, in one undo step.
void ClearSelectedAuxChannels();
// The effects rack's selected plug-ins.
void ClearEffectsRackSelection();
// A jukebox command (1000 clear, 1003 select all).
void RunJukeboxCommand(int16_t command);
