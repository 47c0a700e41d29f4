// Moving a note number into the MIDI range by whole octaves, so the pitch
// class survives: notes below 0 land in 0..11, notes above 127 in 116..127.
#pragma once
#include <cstdint>

int32_t FoldNoteIntoMidiRange(int32_t note);
