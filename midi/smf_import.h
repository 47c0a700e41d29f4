// Standard MIDI File import, as the openers of files reach it.
#pragma once
#include <cstdint>

#include "platform/types.h"

// Reads the file and imports it: a new song replacing the current section,
// or (merge) new tracks of it, or (startTick > 0) the current track's
// events from that tick on. kMsgNotMidiFile when the file is no MIDI file
// (nothing changed).
OSErr ImportMidiFile(const FileSpec* spec, bool merge, int32_t startTick);
