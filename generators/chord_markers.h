// Chord-symbol markers rendered into chords on the current track: each
// marker of the selection whose name is a chord symbol ("C", "Am7",
// "F#9/A") sounds its chord until the next marker or the selection's end.
// User-interface thread.
#pragma once
#include <cstdint>

#include "generators/chord_symbols.h"
#include "generators/generator_settings.h"
#include "platform/types.h"

// The chord of a symbol stacked on its root, its bass (when given) put
// lowest: a bass among the first three tones comes first (the tones below
// it go up an octave), else the nearest bass note below the chord replaces
// a later tone of its class or is added.
ChordNotes ChordWithBass(const ChordSymbol& symbol, int32_t root);

// Writes the chords of the selection's chord-symbol markers as notes,
// voiced within low..high (VoiceChord), as one undo step. 0, or a status
// (the track as it was).
OSErr RenderChordMarkers(const GeneratorSettings& settings, int32_t low, int32_t high);
// The same within the caller's undo step.
OSErr WriteChordMarkerNotes(const GeneratorSettings& settings, int32_t low, int32_t high);
// The 1-based index of the first marker inside the selection that is
// neither a short nor a lead-generator track marker; 0 when none is.
int32_t ChordMarkerIndexInSelection();
