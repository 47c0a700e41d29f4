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
