// The output dialogs and the destination popup: what the rest of the MIDI
// side calls of them.
#pragma once

// Rebuilds every output's map of the controllers its destination knows.
void RebuildOutputControllerMaps();
