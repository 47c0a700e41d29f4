// Paste with the Sections window in front: the clip becomes a section of
// its own, placed right after the current one. User-interface thread only.
#pragma once
#include <cstdint>

// One undo step over the song's sections: a new section after the current
// one (the sections after it move down a row) holding a track for each of
// the clip's tracks (its settings, its events from tick 1, its drum set),
// the meter, tempo and key in force at the clip's start as its own, the
// conductor events and markers of the clip's range, and the clip's length.
// The current section stays current. False, nothing changed, when the
// clip holds no tracks, when the Sections window has no free row ("This
// document already contains the maximum number of sections supported."
// shows), or when the step could not be taken.
bool PasteClipAsNewSection(int32_t undoKind);
