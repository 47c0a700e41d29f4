// The File menu's imports (SysEx and lyrics text files).
#pragma once
#include "platform/types.h"

// Inserts the SysEx messages of a chosen file into the current track, one
// sixteenth apart from the selection start, which ends after the last; a
// file without a whole message says so and changes nothing.
void ImportSysexFile();
// Inserts the words of a chosen text file as lyric markers from the
// selection start, lined up with the current track's notes, as one step
// that undo takes back.
void ImportLyricsFile();
