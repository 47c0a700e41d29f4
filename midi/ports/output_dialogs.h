// The output dialogs and the destination popup: what the rest of the MIDI
// side calls of them.
#pragma once

// Rebuilds every output's map of the controllers its destination knows.
void RebuildOutputControllerMaps();
// Gives the pitch-bend vibrato nodes the vibrato settings and destinations
// of the tracks, when the vibrato option is on.
void RebuildVibratoNodes();
