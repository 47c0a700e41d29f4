// The outputs column of the tracks window: the choice of the outputs a
// track plays through.
#pragma once
#include <cstdint>

// The choice of main output `output` in the current track's output popup:
// the track then plays through exactly that output or, with toggle (shift
// held), the output is added to its outputs or taken from them (never the
// last one, never a ninth). One undoable step; the track's port, device
// type and channel follow its first output.
void ApplyTrackOutputChoice(int32_t output, bool toggle);

// The outputs cell's popup: the track's own port, the main outputs (checked
// when the track plays through them), "Edit Port...", "New Output..." and
// "Multichannel Output..."; with Alt on a track playing through outputs,
// the settings of its first output instead. Shift adds or takes an output.
// The popup opens over gScratchRect (the cell, local to the current port).
// True when the track's outputs changed.
bool RunTrackOutputPopup();
