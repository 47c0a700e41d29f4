// Messages the editor sends at once to where the current track plays: the
// output of the outputs table it plays through, or its own port. A program
// or bank chosen in a pane's header and a key pressed in the key column go
// out so, without waiting for the song to play. User-interface thread.
#pragma once
#include <cstdint>

// A message of one data byte (data2 < 0) or two; the status carries the
// channel (CurrentTrackChannel), which a track's own port replaces by its
// own.
void SendToCurrentTrack(uint8_t status, uint8_t data1, int32_t data2);
// The channel a track's new events and messages carry.
uint8_t CurrentTrackChannel();
