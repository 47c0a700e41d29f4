// Pitches moved through the current scale on the current key's tonic: the
// scale chooser's table, loaded from the built-in scales, as the degrees
// the transpose steps count. User-interface thread.
#pragma once
#include <cstdint>

#include "commands/transpose.h"
#include "generators/chord_scale_tables.h"

// The pitch classes of a table's degrees above its root. Steps that run
// past the octave end the scale there; a table without steps is the
// chromatic scale.
TransposeScale ScaleDegreesOf(const IntervalTable& table);

// Loads the current chooser's table from the built-in scale of its current
// id (the chromatic scale when there is none) and puts its step cursor on
// the tonic.
void LoadCurrentScale();

// The pitch moved by `count` degrees (negative: down) of the current
// chooser's scale on the tonic of the current key byte. A pitch between
// degrees keeps its distance above the degree below it, or, with
// `snapToScale`, first goes to the nearest degree (the lower one at a tie).
int32_t StepPitchInCurrentScale(int32_t pitch, int32_t count, bool snapToScale);
