// What the generator does before each generation: it keeps the generation
// range, draws the chord voicing of the run, and renders the chord-symbol
// markers of the selection into chords on the track (replacing its notes),
// which the algorithms then transform. User-interface thread.
#pragma once
#include <cstdint>

// Run first by GenerateCurrentTrack.
void PrepareGeneration(char mode);
// Writes a chord progression over the selection as chord-symbol markers,
// `bars` long; true when markers were written.
bool GenerateChordMarkers(float bars);
