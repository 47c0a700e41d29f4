// Locking the song's blocks while they play or are written: the event lists,
// loop records and drum sets of every track of the current section and of
// its subsections, and the section's conductor list. The MIDI clock walks
// these blocks through raw pointers while the song plays.
#pragma once

void LockSongHandles();
// With restoreEndTicks, each track's end tick comes back from its loop
// record, where the lock kept it.
void UnlockSongHandles(bool restoreEndTicks);
