// A track flag that spreads over the song: a track set to mute itself when
// playback ends (bit 0 of its audio flags) is also marked to be unmuted when
// its section is next activated (bit 1).
#pragma once
#include <cstdint>

// Every track of every section, of the subsections they refer to and of the
// sections the undo store and the clipboard keep; with includeCurrent 0 the
// current section is left out.
void PropagateTrackFlag(uint8_t includeCurrent);
