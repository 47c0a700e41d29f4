// Switching the current track to another stored drum set. With the remap,
// the track's notes move to the new set's pitch of the same drum (or of the
// drum nearest by similarity weight) in the same undoable step; without
// it, the notes stay on their pitches. Row settings go with their drum.
// An instrument file written for a port takes its instrument's drum names
// as the file's note names. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/status.h"

OSErr ChangeTrackDrumSet(int16_t id, bool remap);

// Writes the drum names of the set the port's instrument uses into the
// current file as an instrument file's note-name list (nothing when the
// instrument has no set).
void WriteDrumMapNoteNames(int32_t deviceType, int32_t port);
