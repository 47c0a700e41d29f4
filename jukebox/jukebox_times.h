// The jukebox's lengths and times as the list and its time display show
// them: whole seconds are rounded once and then split, so that a length
// never shows 60 seconds and a whole minute never gains one.
#pragma once
#include <cstdint>
#include <string>

#include "jukebox/jukebox_entry.h"

// Stores a positive length in seconds as whole minutes and seconds, rounded
// to the nearest second; a length that rounds to 0 is kept as 1 second so
// that it stays known. The longest length kept is 255:59. 0 or less leaves
// the entry's length as it was.
void SetJukeboxEntryLength(JukeboxEntry* entry, double seconds);

// "m:ss", or with hours "h:mm:ss"; with halfSecond the seconds are rounded
// to the nearest whole one (else cut), and a positive value that would
// show 0 shows 1 second.
std::string FormatJukeboxTime(double seconds, bool hours, bool halfSecond);
