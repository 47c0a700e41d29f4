// The id of the MIDI port that new tracks get (kept with the record and play
// setup), so that the port index of gNewTrackPort follows its port when the
// port table is reconciled.
#pragma once
#include <cstdint>

extern int16_t gNewTrackPortId;
