// What a note audition asks of the editors before it sends: whether the
// graphic editor should start following playback for the note's output.
#pragma once
#include <cstdint>

// Returns the port unchanged; starts the editors' playback follow when
// nothing plays and the output is a soft synth (or the follow option is on).
int32_t MaybeStartPlaybackFollow(int32_t port, int32_t deviceType);
