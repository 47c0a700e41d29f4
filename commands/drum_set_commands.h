// Switching the current track to another stored drum set. With the remap,
// the track's notes move to the new set's pitch of the same drum (or of the
// drum nearest by similarity weight) in the same undoable step; without
// it, the notes stay on their pitches. Row settings go with their drum.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/status.h"

OSErr ChangeTrackDrumSet(int16_t id, bool remap);
