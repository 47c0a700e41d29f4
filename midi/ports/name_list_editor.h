// The name list editor: the 128 names of a program-name list (dialog 158)
// or, in its second form, the user's names of the MIDI devices (dialog
// 1582), typed into an entry's names list.
#pragma once
#include <cstdint>

#include "model/program_name_lists.h"

// Gives the entry an empty names list when it has none and runs the
// editor; true when it ended with OK.
bool RunNameListEditor(ProgramNameEntry* entry, int16_t dialogId);
