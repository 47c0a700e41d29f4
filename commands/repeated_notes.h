// Removing repeated notes: a note that starts within the repeat window of
// the last kept start of its pitch goes. The generator runs it over what
// it wrote. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The repeat window in clocks.
extern uint8_t gRepeatNoteWindow;

// Within the current undo step: the current track's notes in the edit
// range that the walk's second filter accepts and that repeat a kept start
// of their pitch are removed. 0 or the memory status (the track as it was).
OSErr RemoveRepeatedNotes();
// Whether the note at gCurrentEvent repeats the last kept start of its
// pitch; a note that does not becomes that start. Other events never do.
bool IsRepeatedNote();
