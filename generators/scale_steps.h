// Pitches moved through the current scale on the current key's tonic: the
// scale chooser's table, loaded from the built-in scales, as the degrees
// the transpose steps count. User-interface thread.
#pragma once
#include <cstdint>
#include <string>

#include "commands/transpose.h"
#include "generators/chord_scale_tables.h"

// The pitch classes of a table's degrees above its root. Steps that run
// past the octave end the scale there; a table without steps is the
// chromatic scale.
TransposeScale ScaleDegreesOf(const IntervalTable& table);

// The scale chooser's items as the transpose's scale popups offer them:
// row r is menu item r + 1 (before the menu is built, the built-in scales
// in id order). The name and id are empty and 0 past the rows.
int32_t ScaleChooserRowCount();
std::string ScaleChooserRowName(int32_t row);
int32_t ScaleChooserRowId(int32_t row);
// The degrees of the scale table of an id: the preferences' table of its
// item, else the built-in one; false when neither exists.
bool ScaleDegreesOfId(int32_t id, TransposeScale* out);

// Loads the current chooser's table from the built-in scale (the chord
// chooser: chord type) of its current id (the chromatic scale when there is
// none) and puts its step cursor on the tonic.
void LoadCurrentScale();

// Whether a key's scale button shows the default major or minor scale: the
// scale chooser is current and its choice is one of those two, which then
// follows the key's mode. Any other scale the player chose stays chosen.
bool IsDefaultScaleInUse();

// The pitch moved by `count` degrees (negative: down) of the current
// chooser's scale on the tonic of the current key byte, stepping the
// cursor from where LocatePitchInScale leaves it. A pitch between degrees
// keeps its distance below the degree above it, or, with `snapToScale`,
// first goes to the nearest degree (the lower one at a tie).
int32_t StepPitchInCurrentScale(int32_t pitch, int32_t count, bool snapToScale);

// Octaves the current chooser's step cursor has passed since the caller
// last set it: up through the last degree adds one, down through the
// tonic takes one away.
extern int32_t gScaleOctave;

// Walks the current chooser's cursor up from the tonic of the current key
// byte's scale (the octave's tonic at or below the pitch) to the first
// degree at or above `pitch`, and leaves it there: *steps is the number of
// degrees walked, *overshoot how far that degree lies above the pitch (0
// for a tone of the scale). gScaleOctave becomes the octave the walk
// started in (pitch / 12, one less when the tonic's pitch class lies above
// the pitch's); a wrap past the last degree adds to it only while the walk
// is still below the pitch.
void LocatePitchInScale(int32_t pitch, int32_t* steps, int32_t* overshoot);

// The step in semitones from the current degree to the next one up, the
// cursor moved onto it; from the last degree the cursor wraps to the tonic.
// A table without steps, or whose steps add up to nothing (a damaged one),
// steps chromatically.
int32_t ScaleStepUp();
// The step in semitones from the degree below down to the current one, the
// cursor moved onto the degree below; from the tonic it wraps to the last
// degree.
int32_t ScaleStepDown();
