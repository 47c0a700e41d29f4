// The id of the MIDI port the metronome clicks on (kept with the metronome
// settings, 0 when the click goes to a soft synth), so that the click's port
// index follows its port when the port table is reconciled.
#pragma once
#include <cstdint>

extern int16_t gMetronomePortId;
