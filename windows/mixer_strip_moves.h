// A mixer strip dragged to another column: its output record moves in the
// outputs table and every reference to the main outputs follows.
// User-interface thread only.
#pragma once
#include <cstdint>

// Moves main output `from` to index `to`, the records between closing up,
// with the tracks, audio nodes and group links renumbered; the moved strip
// becomes the current and only selected one, and the song is changed.
// The move is made with the MIDI clock kept out and the inputs' pass-thru
// held back. Refused with a beep (false) while the song or the audio
// engine plays, whose threads read the records, and for an index outside
// the main outputs.
bool MoveOutputRecord(int32_t from, int32_t to);
