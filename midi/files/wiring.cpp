// Every slot the MIDI files layer fills, by name: the program names a
// finished open refreshes.
#include "midi/files/wiring.h"

#include "midi/files/program_names.h"
#include "model/midi_hooks.h"

void WireMidiFiles() { gPlayEngine.RefreshTrackProgramNames = RefreshTrackProgramNames; }
