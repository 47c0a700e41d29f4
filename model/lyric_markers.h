// Lining lyric markers up with the notes of the current track, so that
// each syllable shows over the note it is sung on.
#pragma once
#include <cstdint>

// Walks the current section's lyric markers from marker index `from` and
// puts each on the next note of the current track, at or after where the
// one before it went (the first starts from its own tick). A syllable with
// a "-" or a blank between its characters holds one more note per such
// separator; once the track has no further note, each marker goes one
// sixteenth after the one before it. Markers keep their time order.
void AlignLyricMarkers(int32_t from);
