// Whether the current track holds anything, as the edit commands judge it.
#pragma once

// True when the current track holds nothing: an empty event list, no loop
// record, no drum set, no second audio data, no event summary, no generator
// settings and no audio data.
bool IsCurrentTrackEmpty();
