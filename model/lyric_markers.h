// Lining lyric markers up with the notes of the current track, so that
// each syllable shows over the note it is sung on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

// Walks the current section's lyric markers from marker index `from` and
// puts each on the next note onset of the current track, at or after where
// the one before it went (the first starts from its own tick); notes struck
// together are one onset. A syllable with a "-" or a blank between its
// characters holds one more onset per such separator (a trailing one only
// ends the syllable); once the track has no further note, each marker goes
// a quarter note after the one before it. Markers keep their time order.
void AlignLyricMarkers(int32_t from);

// One unlocked lyric marker per name (at most 255 bytes each) at ticks
// firstTick, firstTick + 1, ..., each after the markers already at its
// tick, in one pass over the current section's list. *firstIndex gets the
// index of the first new marker (-1 when none was added). A damaged list
// is refused as it stands; a shortage of memory is reported and leaves the
// list as it was.
OSErr AddLyricMarkers(const std::vector<std::string>& names, int32_t firstTick, int32_t* firstIndex);
